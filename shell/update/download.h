#pragma once

#include <functional>
#include <string>

#include "shell/base/result.h"
#include "shell/update/check.h"

namespace tindrel::update {

struct DownloadCallbacks {
  ChunkProgress progress;
  std::function<void()> finished;
};

using DownloadGet =
    std::function<Result<HttpReply>(const std::string& url, const ChunkProgress& progress)>;

// The whole archive, in memory; the URL exactly as the manifest gave it.
Result<std::string> download_update(const AvailableUpdate& update, const DownloadGet& get,
                                    const DownloadCallbacks& callbacks);

}  // namespace tindrel::update
