#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "shell/base/result.h"
#include "shell/update/check.h"

namespace tindrel::update {

struct DownloadCallbacks {
  ChunkProgress progress;
  std::function<void()> finished;
};

using DownloadGet = std::function<Result<HttpReply>(
    const std::string& url, std::uint64_t body_limit, const ChunkProgress& progress)>;

// The largest archive taken, a build setting (TINDREL_UPDATE_ARCHIVE_LIMIT):
// the archive is held in memory whole before its signature can be checked.
std::uint64_t archive_body_limit();

// The whole archive, in memory, at most archive_body_limit() bytes; the URL
// exactly as the manifest gave it.
Result<std::string> download_update(const AvailableUpdate& update, const DownloadGet& get,
                                    const DownloadCallbacks& callbacks);

}  // namespace tindrel::update
