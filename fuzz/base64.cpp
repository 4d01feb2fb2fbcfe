// Base64 carries the update's signature and public key. Decoding is strict,
// so whatever decodes encodes back to the same text.
#include "shell/update/base64.h"
#include "fuzz/fuzz_input.h"

using namespace tindrel;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view text = fuzz::as_text(data, size);
  Result<std::string> bytes = update::decode_base64(text);
  if (bytes) {
    fuzz::require(update::encode_base64(*bytes) == text, "a decoded text encodes back to itself");
  }
  Result<std::string> round = update::decode_base64(update::encode_base64(text));
  fuzz::require(round && *round == text, "any bytes survive encoding and decoding");
  return 0;
}
