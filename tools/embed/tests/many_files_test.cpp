// A generated table with hundreds of keys, where lookups have to probe past
// hash collisions.

#include <gtest/gtest.h>

#include <string>

#include "shell/embedded/decompress.h"
#include "shell/embedded/embedded_files.h"

namespace tindrel {
namespace {

TEST(ManyFiles, EveryKeyFindsItsOwnFileAndNoOtherKeyFindsOne) {
  const EmbeddedFiles& files = embedded_files();
  ASSERT_EQ(files.all.size(), std::size_t{MANY_FILES});
  for (int i = 1; i <= MANY_FILES; ++i) {
    std::string key = "/" + std::to_string(i) + ".txt";
    const EmbeddedFile* file = files.find(key);
    ASSERT_NE(file, nullptr) << key;
    EXPECT_EQ(decompress(*file), "file " + std::to_string(i) + "\n");
  }
  for (int i = MANY_FILES + 1; i <= 4 * MANY_FILES; ++i) {
    EXPECT_EQ(files.find("/" + std::to_string(i) + ".txt"), nullptr) << i;
  }
  EXPECT_TRUE(files.global_digests.empty());
}

}  // namespace
}  // namespace tindrel
