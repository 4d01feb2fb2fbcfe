/*
 * Drives the minisign command to make keys and signatures for the tests, passing everything
 * through files in the signer's folder. The constructor must create the key pair before sign or
 * the public-key getters can read it. The free functions do the file access, quoting and running
 * of commands.
 */
#include "shell/update/tests/signing.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "shell/update/base64.h"

namespace tindrel::update::testing {

namespace fs = std::filesystem;

// A file that cannot be opened gives an empty string, not an error.
std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

void write_file(const fs::path& path, const std::string& bytes) {
  // The temporary stream closes at the end of this statement, so the bytes are on file before a
  // command reads them.
  std::ofstream(path, std::ios::binary) << bytes;
}

std::string shell_quoted(const std::string& text) {
  std::string quoted = "'";
  // A quote cannot be escaped inside single quotes, so it closes them, adds an escaped quote and
  // reopens them: it's becomes 'it'\''s'.
  for (char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

void run_command(const std::string& command) {
  const int status = std::system((command + " >/dev/null 2>&1 </dev/null").c_str());
  // Returns from this function alone; the caller goes on after a failure.
  ASSERT_EQ(status, 0) << command;
}

Signer::Signer(const fs::path& directory) : directory_(directory) {
  fs::create_directories(directory_);
  run_command("minisign -G -W -f -p " + shell_quoted((directory_ / "key.pub").string()) + " -s " +
              shell_quoted((directory_ / "key.sec").string()));
}

std::string Signer::public_key_text() const { return read_file(directory_ / "key.pub"); }

std::string Signer::public_key_base64() const { return encode_base64(public_key_text()); }

std::string Signer::sign(const std::string& data, Algorithm algorithm,
                         const std::string& trusted_comment) const {
  // The names are fixed, so a later call overwrites the data and signature of an earlier one.
  const fs::path file = directory_ / "data";
  write_file(file, data);
  run_command("minisign -S " + std::string(algorithm == Algorithm::legacy ? "-l " : "") + "-s " +
              shell_quoted((directory_ / "key.sec").string()) + " -m " +
              shell_quoted(file.string()) + " -x " +
              shell_quoted((directory_ / "data.sig").string()) + " -t " +
              shell_quoted(trusted_comment));
  return read_file(directory_ / "data.sig");
}

}  // namespace tindrel::update::testing
