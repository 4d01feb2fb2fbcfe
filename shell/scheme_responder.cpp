/*
 * Turns the outcome of serve into a response, so that a failed lookup also reaches the web view as
 * an answer.
 */
#include "shell/scheme_responder.h"

#include "shell/embedded/serve.h"

namespace tindrel {

platform::SchemeResponse respond_to_request(const EmbeddedFiles& files, std::string_view path,
                                            std::string_view configured_policy) {
  Result<ServedFile> served = serve(files, path, configured_policy);
  if (!served)
    return platform::SchemeResponse{404, "text/plain; charset=utf-8", std::nullopt,
                                    served.error().text};
  // Only this path carries a policy; the 404 above sends none.
  return platform::SchemeResponse{200, std::move(served->content_type), std::move(served->policy),
                                  std::move(served->bytes)};
}

}  // namespace tindrel
