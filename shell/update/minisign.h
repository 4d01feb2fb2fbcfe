#pragma once

// minisign public keys and signatures, and the check of an archive against
// them (both the prehashed "ED" and the legacy "Ed" algorithm).

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "shell/base/result.h"

namespace tindrel::update {

struct MinisignPublicKey {
  std::array<std::uint8_t, 8> key_id{};
  std::array<std::uint8_t, 32> key{};
};

enum class SignatureAlgorithm { prehashed, legacy };

struct MinisignSignature {
  SignatureAlgorithm algorithm = SignatureAlgorithm::prehashed;
  std::array<std::uint8_t, 8> key_id{};
  std::array<std::uint8_t, 64> signature{};
  std::string trusted_comment;  // without its "trusted comment: " prefix
  std::array<std::uint8_t, 64> global_signature{};
};

// The text of a public-key file: the untrusted comment line, then the key line.
Result<MinisignPublicKey> parse_public_key(std::string_view text);

// The text of a .minisig file: untrusted comment, signature, trusted comment,
// global signature.
Result<MinisignSignature> parse_signature(std::string_view text);

// Key id first, then the signature over the data, then the global signature
// over the signature and the trusted comment.
Result<void> verify_signature(const MinisignPublicKey& key, const MinisignSignature& signature,
                              std::string_view data);

// Both values are base64 of the files' texts, as the manifest and the
// configuration carry them.
Result<void> verify_archive(std::string_view data, std::string_view signature_base64,
                            std::string_view public_key_base64);

}  // namespace tindrel::update
