#include "shell/update/download.h"

#include "shell/update/reason_phrase.h"

namespace tindrel::update {

std::uint64_t archive_body_limit() { return TINDREL_UPDATE_ARCHIVE_LIMIT; }

Result<std::string> download_update(const AvailableUpdate& update, const DownloadGet& get,
                                    const DownloadCallbacks& callbacks) {
  Result<HttpReply> reply = get(update.download_url, archive_body_limit(), callbacks.progress);
  if (!reply) return reply.error();
  if (reply->status < 200 || reply->status > 299) {
    return fail("`Download request failed with status: " + std::to_string(reply->status) + " " +
                std::string(reason_phrase(reply->status)) + "`");
  }
  if (reply->body_error) return fail(*reply->body_error);
  if (callbacks.finished) callbacks.finished();
  return std::move(reply->body);
}

}  // namespace tindrel::update
