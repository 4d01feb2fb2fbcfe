#include "shell/update/minisign.h"
#include <filesystem>

#include <gtest/gtest.h>
#include <stdlib.h>

#include "shell/update/base64.h"
#include "shell/update/tests/signing.h"

namespace tindrel::update {
namespace {

namespace fs = std::filesystem;
using testing::Signer;

TEST(Base64, decodes_canonical_text_and_says_what_is_wrong_with_the_rest) {
  // Three bytes become four symbols, so two bytes take one `=` and a single byte takes two.
  EXPECT_EQ(*decode_base64(""), "");
  EXPECT_EQ(*decode_base64("TWE="), "Ma");
  EXPECT_EQ(*decode_base64("TWFu"), "Man");
  EXPECT_EQ(*decode_base64("TQ=="), "M");
  struct Case {
    const char* text;
    const char* failure;
  };
  for (const Case& c : {
           // The last two cases refuse spare bits that are not zero. In "TR==" the one byte uses
           // `T` and the top two bits of `R`; `R` has the value 17, binary 010001, so its low four
           // bits 0001 are left over. In "TWF=" `F` is 5, binary 000101, and its low two bits 01
           // are left over. Accepting them would let several texts stand for the same bytes.
           Case{"TWF", "Invalid input length."},
           Case{"TWFu!A==", "Invalid symbol 33, offset 4."},
           Case{"TW-u", "Invalid symbol 45, offset 2."},
           Case{"TW\nu", "Invalid symbol 10, offset 2."},
           Case{"T===", "Invalid padding."},
           Case{"TW=u", "Invalid padding."},
           Case{"TR==", "Invalid last symbol 82, offset 1."},
           Case{"TWF=", "Invalid last symbol 70, offset 2."},
       }) {
    Result<std::string> decoded = decode_base64(c.text);
    ASSERT_FALSE(decoded) << c.text;
    EXPECT_EQ(decoded.error().text, c.failure) << c.text;
  }
  EXPECT_EQ(encode_base64("Man is"), "TWFuIGlz");
  EXPECT_EQ(encode_base64("Ma"), "TWE=");
}

class Signatures : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "tindrel-minisign-XXXXXX").string();
    directory_ = new fs::path(mkdtemp(pattern.data()));
    signer_ = new Signer(*directory_ / "ours");
    other_ = new Signer(*directory_ / "theirs");
  }
  static void TearDownTestSuite() {
    fs::remove_all(*directory_);
    delete signer_;
    delete other_;
    delete directory_;
  }

  // Static because the suite's set-up and tear-down run without a fixture object.
  static inline fs::path* directory_ = nullptr;
  static inline Signer* signer_ = nullptr;
  static inline Signer* other_ = nullptr;
};

// The length is given because a plain literal would end at the NUL: 20 characters, the NUL and 10
// more make 31. It shows that data is taken by length.
const std::string archive = std::string("update archive bytes\0with a NUL", 31);

// Takes the signature as plain text and encodes it here, whereas the key must already be base64.
// Success and failure both become a string, so a test can compare either with one expectation.
std::string outcome(std::string_view data, const std::string& signature_text,
                    const std::string& public_key_base64) {
  Result<void> verified = verify_archive(data, encode_base64(signature_text), public_key_base64);
  return verified ? "verified" : verified.error().text;
}

TEST_F(Signatures, both_algorithms_of_minisign_verify) {
  for (auto algorithm : {Signer::Algorithm::prehashed, Signer::Algorithm::legacy}) {
    EXPECT_EQ(outcome(archive, signer_->sign(archive, algorithm), signer_->public_key_base64()),
              "verified");
  }
}

TEST_F(Signatures, what_a_bad_signature_is_told) {
  const std::string good = signer_->sign(archive);
  std::string altered_comment = good;
  // Swaps 11 characters for 11 others, so the layout stays intact and only the signed content of
  // the comment differs.
  altered_comment.replace(altered_comment.find("timestamp:1"), 11, "timestamp:2");
  // The signature line with its algorithm bytes "ED" changed to "EX".
  const std::size_t line = good.find('\n') + 1, end = good.find('\n', line);
  // The range starts after the first newline and stops before the second, so the decoder gets the
  // symbols without the line break.
  std::string bytes = *decode_base64(good.substr(line, end - line));
  bytes[1] = 'X';
  const std::string other_algorithm =
      good.substr(0, line) + encode_base64(bytes) + good.substr(end);
  struct Case {
    const char* name;
    std::string data;
    std::string signature;
    std::string failure;
  };
  for (const Case& c : {
           // A foreign key is reported as such and not as a failed verification, so the key's
           // identity is compared before the signature. For "three lines only", the search starts
           // before the final newline and finds the one that ends the third line; adding 1 keeps
           // that newline and drops the fourth line.
           Case{"the archive altered after signing", archive + "!", good,
                "The signature verification failed"},
           Case{"the trusted comment altered", archive, altered_comment,
                "The signature verification failed"},
           Case{"made with another key", archive, other_->sign(archive),
                "The signature was created with a different key than the one provided"},
           Case{"an unknown algorithm", archive, other_algorithm, "Unexpected signature algorithm"},
           Case{"three lines only", archive, good.substr(0, good.rfind('\n', good.size() - 2) + 1),
                "Invalid encoding in minisign data"},
           Case{"no untrusted comment", archive, good.substr(good.find('\n') + 1),
                "Invalid encoding in minisign data"},
       }) {
    EXPECT_EQ(outcome(c.data, c.signature, signer_->public_key_base64()), c.failure) << c.name;
  }
}

TEST(MinisignParsing, malformed_keys_and_signatures) {
  // A key line of the right length (42 bytes) but the wrong algorithm ("Xd").
  const std::string wrong_key_algorithm =
      "untrusted comment: k\n" + encode_base64(std::string("Xd") + std::string(40, '\1')) + "\n";
  struct Case {
    const char* name;
    std::string key_text;
    const char* failure;
  };
  for (const Case& c : {
           Case{"key line too short", "untrusted comment: k\nRWQ=\n",
                "Invalid encoding in minisign data"},
           Case{"key line not base64", "untrusted comment: k\nnot base64!\n",
                "Invalid encoding in minisign data"},
           Case{"comment line missing", "RWQ=\n", "Invalid encoding in minisign data"},
           Case{"another key algorithm", wrong_key_algorithm, "Invalid encoding in minisign data"},
       }) {
    Result<MinisignPublicKey> key = parse_public_key(c.key_text);
    ASSERT_FALSE(key) << c.name;
    EXPECT_EQ(key.error().text, c.failure) << c.name;
  }
}

TEST(MinisignParsing, configuration_values_that_are_not_base64_text) {
  // A well-formed public key (the development default), so that the signature is what fails.
  const std::string key =
      "dW50cnVzdGVkIGNvbW1lbnQ6IG1pbmlzaWduIHB1YmxpYyBrZXkgRTlFQkFFNDQxQUQ5MzUyNApSV1FrTmRrYVJLN3I2"
      "VHNmR1F1ak91UzJ4TkxydjVJelMvSkhqZFVqZDhOL2xHc1ovRTl4dFpiQwo=";
  // 0xC3 opens a two-byte UTF-8 sequence, but 0x28 is no continuation byte. The base64 itself is
  // well formed, so the refusal concerns the decoded text.
  const std::string not_utf8 = encode_base64("\xC3\x28 bad");
  const std::string undecodable =
      " could not be decoded, please check if it is a valid base64 string. The signature must be "
      "the contents of the `.sig` file produced by the release bundling tool, as a string.";
  Result<void> verified = verify_archive("data", not_utf8, key);
  ASSERT_FALSE(verified);
  EXPECT_EQ(verified.error().text, "The signature " + not_utf8 + undecodable);

  // Now the key is the bad value, and the message has the same wording but quotes the key's text.
  // The key's decoding is reported before the layout of the signature is judged.
  verified = verify_archive("data", "c2ln", not_utf8);
  ASSERT_FALSE(verified);
  EXPECT_EQ(verified.error().text, "The signature " + not_utf8 + undecodable);

  // This value decodes to proper text, so it gets past the decoding and fails on the layout of a
  // signature.
  verified = verify_archive("data", encode_base64("untrusted comment: s\nRUQ=\n"), key);
  ASSERT_FALSE(verified);
  EXPECT_EQ(verified.error().text, "Invalid encoding in minisign data");

  // The text has nine characters, no multiple of four, yet the space (symbol 32) at offset 2 is
  // what gets reported.
  verified = verify_archive("data", "c2ln", "no base64");
  ASSERT_FALSE(verified);
  EXPECT_EQ(verified.error().text, "Invalid symbol 32, offset 2.");
}

}  // namespace
}  // namespace tindrel::update
