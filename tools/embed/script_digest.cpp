/*
 * Hashes the bytes with libsodium and wraps the base64 text in the quoted form used as a policy
 * source.
 */
#include "tools/embed/script_digest.h"

#include <sodium.h>

namespace tindrel::embed {

std::string script_digest(std::string_view bytes) {
  unsigned char hash[crypto_hash_sha256_BYTES];
  crypto_hash_sha256(hash, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
  // The length macro counts the terminating zero, so the array can be read as a C string.
  char base64[sodium_base64_ENCODED_LEN(crypto_hash_sha256_BYTES, sodium_base64_VARIANT_ORIGINAL)];
  sodium_bin2base64(base64, sizeof base64, hash, sizeof hash, sodium_base64_VARIANT_ORIGINAL);
  return "'sha256-" + std::string(base64) + "'";
}

}  // namespace tindrel::embed
