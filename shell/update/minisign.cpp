/*
 * Checks an archive against a minisign public key and signature, both given as base64 of their
 * text files. verify_archive decodes and parses the key first, then the signature, and passes both
 * to verify_signature, which returns success only after two Ed25519 checks: one over the archive
 * or its hash, one over the signature joined with its trusted comment. The parsers accept a fixed
 * number of lines and exact byte lengths, which the fixed-size copies rely on.
 */
#include "shell/update/minisign.h"

#include <sodium.h>

#include <cstring>
#include <vector>

#include "shell/update/base64.h"

namespace tindrel::update {
namespace {

constexpr std::string_view untrusted_prefix = "untrusted comment: ";
constexpr std::string_view trusted_prefix = "trusted comment: ";
constexpr std::string_view invalid_encoding = "Invalid encoding in minisign data";

// Lines split at "\n", a "\r" before it dropped; a final line feed ends the last line.
std::vector<std::string_view> lines_of(std::string_view text) {
  // The lines are views into the text, which must outlive them. "a\r\nb\n" gives "a" and "b"; an
  // empty text gives no lines.
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    if (line.ends_with('\r')) line.remove_suffix(1);
    lines.push_back(line);
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  return lines;
}

Result<std::string> decode_exactly(std::string_view line, std::size_t length) {
  Result<std::string> bytes = decode_base64(line);
  // Bad base64 and a wrong length give the same error. The exact length is what keeps the later
  // substr and copy_into calls within bounds.
  if (!bytes || bytes->size() != length) return fail(std::string(invalid_encoding));
  return bytes;
}

template <std::size_t N>
void copy_into(std::array<std::uint8_t, N>& out, std::string_view bytes) {
  // Copies N bytes without a check, so the caller must pass at least that many.
  std::memcpy(out.data(), bytes.data(), N);
}

// Strict UTF-8: no overlong forms, no surrogates, nothing above U+10FFFF.
bool utf8_valid(std::string_view text) {
  for (std::size_t i = 0; i < text.size();) {
    const auto lead = static_cast<unsigned char>(text[i]);
    std::size_t length;
    std::uint32_t point;
    if (lead < 0x80) {
      ++i;
      continue;
    } else if (lead >= 0xC2 && lead <= 0xDF) {
      length = 2, point = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
      length = 3, point = lead & 0x0F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
      length = 4, point = lead & 0x07;
    } else {
      return false;
    }
    // A sequence cut off by the end of the text is refused before its continuation bytes are read.
    if (i + length > text.size()) return false;
    for (std::size_t k = 1; k < length; ++k) {
      const auto next = static_cast<unsigned char>(text[i + k]);
      if ((next & 0xC0) != 0x80) return false;
      point = (point << 6) | (next & 0x3F);
    }
    // The lead byte alone does not rule these out: E0 80 80 yields 0, an overlong form, ED A0 80
    // yields the surrogate 0xD800, and F4 90 80 80 yields 0x110000. Two-byte forms need no test,
    // since leads start at 0xC2 and so give at least 0x80.
    if ((length == 3 && (point < 0x800 || (point >= 0xD800 && point <= 0xDFFF))) ||
        (length == 4 && (point < 0x10000 || point > 0x10FFFF))) {
      return false;
    }
    i += length;
  }
  return true;
}

bool sodium_ready() {
  // sodium_init returns 1 when the library was already set up, so both 0 and 1 count as ready.
  static const bool ready = sodium_init() >= 0;
  return ready;
}

const unsigned char* bytes_of(std::string_view text) {
  return reinterpret_cast<const unsigned char*>(text.data());
}

// The text of the configuration or the manifest: base64 of UTF-8 text.
Result<std::string> decoded_text(std::string_view base64) {
  Result<std::string> text = decode_base64(base64);
  if (!text) return text.error();
  if (!utf8_valid(*text)) {
    return fail("The signature " + std::string(base64) +
                " could not be decoded, please check if it is a valid base64 string. The "
                "signature must be the contents of the `.sig` file produced by the release "
                "bundling tool, as a string.");
  }
  return text;
}

}  // namespace

Result<MinisignPublicKey> parse_public_key(std::string_view text) {
  std::vector<std::string_view> lines = lines_of(text);
  if (lines.size() != 2 || !lines[0].starts_with(untrusted_prefix)) {
    return fail(std::string(invalid_encoding));
  }
  // The 42 bytes are a two-byte algorithm tag, an eight-byte key id and the 32-byte Ed25519 key.
  // Whatever follows the prefix on the comment line is ignored.
  Result<std::string> bytes = decode_exactly(lines[1], 2 + 8 + 32);
  if (!bytes) return bytes.error();
  if (bytes->compare(0, 2, "Ed") != 0) return fail(std::string(invalid_encoding));
  MinisignPublicKey key;
  copy_into(key.key_id, std::string_view(*bytes).substr(2, 8));
  copy_into(key.key, std::string_view(*bytes).substr(10, 32));
  return key;
}

Result<MinisignSignature> parse_signature(std::string_view text) {
  std::vector<std::string_view> lines = lines_of(text);
  if (lines.size() != 4 || !lines[0].starts_with(untrusted_prefix) ||
      !lines[2].starts_with(trusted_prefix)) {
    return fail(std::string(invalid_encoding));
  }
  // The 74 bytes have the key's layout, with a 64-byte signature in place of the key.
  Result<std::string> bytes = decode_exactly(lines[1], 2 + 8 + 64);
  if (!bytes) return bytes.error();
  MinisignSignature signature;
  // The case of the second letter decides: "ED" signs a hash of the data, "Ed" the data itself. A
  // key carries "Ed" with either kind.
  if (bytes->compare(0, 2, "ED") == 0) {
    signature.algorithm = SignatureAlgorithm::prehashed;
  } else if (bytes->compare(0, 2, "Ed") == 0) {
    signature.algorithm = SignatureAlgorithm::legacy;
  } else {
    return fail("Unexpected signature algorithm");
  }
  copy_into(signature.key_id, std::string_view(*bytes).substr(2, 8));
  copy_into(signature.signature, std::string_view(*bytes).substr(10, 64));
  // Stored without its prefix, because the global signature covers just the text after it.
  signature.trusted_comment = std::string(lines[2].substr(trusted_prefix.size()));
  Result<std::string> global = decode_exactly(lines[3], 64);
  if (!global) return global.error();
  copy_into(signature.global_signature, *global);
  return signature;
}

Result<void> verify_signature(const MinisignPublicKey& key, const MinisignSignature& signature,
                              std::string_view data) {
  if (!sodium_ready()) return fail("The signature verification failed");
  // Tells a wrong key apart from a damaged archive. Equal ids prove nothing by themselves; the
  // checks below decide.
  if (key.key_id != signature.key_id) {
    return fail("The signature was created with a different key than the one provided");
  }

  int verified;
  if (signature.algorithm == SignatureAlgorithm::prehashed) {
    unsigned char digest[crypto_generichash_BYTES_MAX];
    // Unkeyed BLAKE2b at its full 64 bytes, the hash minisign signs; another digest size would
    // make valid signatures fail.
    crypto_generichash(digest, sizeof digest, bytes_of(data), data.size(), nullptr, 0);
    verified = crypto_sign_verify_detached(signature.signature.data(), digest, sizeof digest,
                                           key.key.data());
  } else {
    verified = crypto_sign_verify_detached(signature.signature.data(), bytes_of(data), data.size(),
                                           key.key.data());
  }
  if (verified != 0) return fail("The signature verification failed");

  // The trusted comment is bound to the signature, not to the data.
  std::string global(signature.signature.begin(), signature.signature.end());
  // The signed message is the 64 raw signature bytes followed directly by the comment, in that
  // order. A changed comment therefore fails here even when the archive itself matches.
  global += signature.trusted_comment;
  if (crypto_sign_verify_detached(signature.global_signature.data(), bytes_of(global),
                                  global.size(), key.key.data()) != 0) {
    return fail("The signature verification failed");
  }
  return Done{};
}

Result<void> verify_archive(std::string_view data, std::string_view signature_base64,
                            std::string_view public_key_base64) {
  Result<std::string> key_text = decoded_text(public_key_base64);
  if (!key_text) return key_text.error();
  Result<MinisignPublicKey> key = parse_public_key(*key_text);
  if (!key) return key.error();

  Result<std::string> signature_text = decoded_text(signature_base64);
  if (!signature_text) return signature_text.error();
  Result<MinisignSignature> signature = parse_signature(*signature_text);
  if (!signature) return signature.error();

  return verify_signature(*key, *signature, data);
}

}  // namespace tindrel::update
