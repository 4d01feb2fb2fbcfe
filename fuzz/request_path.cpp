// Request paths come from the page, and from any link or script it runs.
// The input is the path; it is also served from a small table of files.
#include "shell/embedded/request_path.h"
#include "fuzz/fuzz_input.h"
#include "shell/embedded/embedded_files.h"
#include "shell/embedded/serve.h"

using namespace tindrel;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view path = fuzz::as_text(data, size);
  std::string name = requested_name(path);
  fuzz::require(!name.empty(), "a request names some file");
  for (std::size_t i = 0; i < candidate_key_count; ++i) {
    fuzz::require(candidate_key(name, i).starts_with('/'), "every key starts with /");
  }

  const EmbeddedFiles& files = embedded_files();
  Result<ServedFile> served = serve(files, path, "default-src 'self'");
  fuzz::require(served.has_value(), "a table with a start page answers every request");
  fuzz::require(files.find(served->key) != nullptr, "the answer comes from the table");
  fuzz::require(!served->content_type.empty(), "every answer has a type");
  fuzz::require(served->policy.has_value() == served->key.ends_with(".html"),
                "pages and only pages carry a policy");
  return 0;
}
