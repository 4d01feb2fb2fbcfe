// The url a page asks the desktop to open. The input is the `url` text; what
// the check lets through must be exactly that text, within the scope, and
// hold nothing that would end or add to it on its way to the desktop's handler.
#include <nlohmann/json.hpp>

#include "fuzz/fuzz_input.h"
#include "shell/commands/facilities/opener_scope.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string url(tindrel::fuzz::as_text(data, size));
  tindrel::Result<std::string> checked = tindrel::commands::url_to_open({{"url", url}});
  if (!checked) {
    tindrel::fuzz::require(!checked.error().text.empty(), "a refusal says why");
    return 0;
  }
  tindrel::fuzz::require(*checked == url, "the text opened is the text checked");
  tindrel::fuzz::require(tindrel::commands::url_in_opener_scope(*checked), "it is in the scope");
  for (char c : *checked) {
    const auto byte = static_cast<unsigned char>(c);
    tindrel::fuzz::require(byte > 0x20 && byte != 0x7f, "no space or control character");
  }
  return 0;
}
