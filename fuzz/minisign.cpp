// minisign public keys and signatures. The input is read as a key file and as
// a signature file; a signature that parses is checked against a fixed key
// and fixed data, and verifies only when it is one of the two real ones.
#include <vector>

#include "fuzz/fuzz_input.h"
#include "shell/update/minisign.h"

using namespace tindrel;

namespace {

// Made for this target with Debian's minisign: `minisign -G -W`, then `minisign -S`
// (prehashed) and `minisign -S -l` (legacy) over kData.
constexpr std::string_view kPublicKey =
    "untrusted comment: minisign public key C2D82B4E6418F100\n"
    "RWQA8RhkTivYwgCwkLEOuedBljeA/WEUVvNLh2UZ6OzA3YW6gN4Bj667\n";
constexpr std::string_view kData = "update archive\n";
constexpr std::string_view kSignatures[] = {
    "untrusted comment: signature from minisign secret key\n"
    "RUQA8RhkTivYwiSUPGjj1eyXb6aNQOOSPux4V6wMAv32KMmTWD2vQCrstvpoVgyLgS8+wucUCu2ANkuIx/"
    "63GDGtzQbCdFvhCwc=\n"
    "trusted comment: timestamp:1700000000 file:data\n"
    "4TSlt8LUtTyyxjZgCviuFGzm6LUAhY51R13HQuY6NjtoMjANxaK1ICNu5I3U8vAX7whoaE4j99P8aOR2cPrzCA==\n",
    "untrusted comment: signature from minisign secret key\n"
    "RWQA8RhkTivYwl54O9CYVh5LX2z/"
    "tqAFVrExYUpc+txCH7X6vAU52wQGTB1mnmaQfPGOMUk2LVTDQdW2IHw3F9Qx7FQn0bdkxAY=\n"
    "trusted comment: legacy\n"
    "ADsqKMXUf+tWiqt26KdllOS4NsvIEXiDnbp5H1C3FiQgsPEE1QA6QnWGfM9ii7cpG+HQtev1/2hFtH8KBC+bBw==\n",
};

bool same(const update::MinisignSignature& a, const update::MinisignSignature& b) {
  return a.algorithm == b.algorithm && a.key_id == b.key_id && a.signature == b.signature &&
         a.trusted_comment == b.trusted_comment && a.global_signature == b.global_signature;
}

bool is_real(const update::MinisignSignature& signature) {
  static const std::vector<update::MinisignSignature> real = [] {
    std::vector<update::MinisignSignature> parsed;
    for (std::string_view text : kSignatures)
      parsed.push_back(update::parse_signature(text).value());
    return parsed;
  }();
  for (const update::MinisignSignature& one : real) {
    if (same(signature, one)) return true;
  }
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view text = fuzz::as_text(data, size);
  Result<update::MinisignPublicKey> key = update::parse_public_key(text);
  if (!key) fuzz::require(!key.error().text.empty(), "a refusal says why");

  Result<update::MinisignSignature> signature = update::parse_signature(text);
  if (!signature) return 0;
  static const update::MinisignPublicKey fixed = update::parse_public_key(kPublicKey).value();
  const bool verified = update::verify_signature(fixed, *signature, kData).has_value();
  fuzz::require(verified == is_real(*signature), "only the real signatures verify");
  return 0;
}
