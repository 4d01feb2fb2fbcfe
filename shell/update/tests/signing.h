#pragma once

// Keys and signatures made by Debian's minisign in a folder of the test's own,
// so that the verifier is checked against the tool the maker signs with.

#include <filesystem>
#include <string>

namespace tindrel::update::testing {

class Signer {
 public:
  // A new key pair without a password in `directory`.
  explicit Signer(const std::filesystem::path& directory);

  // Base64 of the public-key file, as the configuration carries it.
  std::string public_key_base64() const;
  std::string public_key_text() const;

  enum class Algorithm { prehashed, legacy };
  // The .minisig file's text for `data`.
  std::string sign(const std::string& data, Algorithm algorithm = Algorithm::prehashed,
                   const std::string& trusted_comment = "timestamp:1 file:update.tar.gz") const;

 private:
  std::filesystem::path directory_;
};

std::string read_file(const std::filesystem::path& path);
void write_file(const std::filesystem::path& path, const std::string& bytes);
// Runs the command through /bin/sh; fails the test when it does not exit 0.
void run_command(const std::string& command);
std::string shell_quoted(const std::string& text);

}  // namespace tindrel::update::testing
