#include <gtest/gtest.h>
#include <stdlib.h>
#include <filesystem>

#include "shell/update/archive_rules.h"
#include "shell/update/tests/signing.h"
#include "shell/update/tests/test_archives.h"
#include "shell/update/unpack_archive.h"

namespace tindrel::update {
namespace {

namespace fs = std::filesystem;
using testing::Entry;

// Each case may first admit earlier entries, because some answers depend on what the archive
// already contained: a hard link needs its target among them, and a symbolic link closes the paths
// below it.
TEST(ArchiveRules, the_first_component_goes_and_nothing_may_leave_the_bundle) {
  struct Case {
    std::vector<ArchiveEntry> before;
    ArchiveEntry entry;
    const char* expected;  // the path inside the bundle, or the start of the failure
  };
  using K = EntryKind;
  // Link targets count from the directory that holds the link. For Any.app/a/l that is a, so
  // ../b/c ends at b/c inside the bundle, while ../.. climbs one level above the bundle's root.
  const std::vector<Case> cases = {
      {{}, {"Any.app/", K::directory}, ""},
      {{}, {"Any.app/Contents/MacOS/x", K::file}, "Contents/MacOS/x"},
      {{}, {"./Any.app/./Contents//Info.plist", K::file}, "Contents/Info.plist"},
      {{}, {"/etc/passwd", K::file}, "The update archive has an entry with an absolute path"},
      {{},
       {"Any.app/../../x", K::file},
       "The update archive has an entry that leaves its directory"},
      {{},
       {"Any.app/Contents/..", K::directory},
       "The update archive has an entry that leaves its directory"},
      {{}, {"Any.app/dev", K::other}, "The update archive has an entry that is not a file"},
      {{}, {"Any.app", K::file}, "The update archive has a top entry that is not a directory"},
      {{}, {"Any.app/a/l", K::symbolic_link, "../b/c"}, "a/l"},
      {{},
       {"Any.app/a/l", K::symbolic_link, "../.."},
       "The update archive has a symbolic link that leaves"},
      {{},
       {"Any.app/l", K::symbolic_link, "/usr/bin"},
       "The update archive has a symbolic link that leaves"},
      {{},
       {"Any.app/a/l", K::symbolic_link, "b/../../.."},
       "The update archive has a symbolic link that leaves"},
      // Lexically inside, but a ".." after a name would climb from wherever that name points.
      {{},
       {"Any.app/a/l", K::symbolic_link, "b/.."},
       "The update archive has a symbolic link that leaves"},
      {{{"Any.app/a/l", K::symbolic_link, "../b"}},
       {"Any.app/a/l/x", K::file},
       "The update archive has an entry below a symbolic link"},
      {{{"Any.app/f", K::file}}, {"Any.app/g", K::hard_link, "Any.app/f"}, "g"},
      {{},
       {"Any.app/g", K::hard_link, "Any.app/f"},
       "The update archive has a hard link to something"},
      {{},
       {"Any.app/g", K::hard_link, "/etc/shadow"},
       "The update archive has an entry with an absolute path"},
      {{{"Any.app/d", K::directory}},
       {"Any.app/g", K::hard_link, "Any.app/d"},
       "The update archive has a hard link to something"},
  };
  for (const Case& c : cases) {
    // The rules remember admitted entries, so every case starts with a fresh object.
    EntryRules rules;
    for (const ArchiveEntry& earlier : c.before) ASSERT_TRUE(rules.admit(earlier)) << earlier.path;
    Result<std::string> admitted = rules.admit(c.entry);
    std::string got = admitted ? *admitted : admitted.error().text;
    // The empty expectation is the top directory itself and needs an exact match: every string
    // starts with an empty one, so starts_with would accept a failure text here.
    EXPECT_TRUE(std::string_view(c.expected).empty() ? got.empty() : got.starts_with(c.expected))
        << c.entry.path << " -> " << c.entry.link_target << ": " << got;
  }
}

class Unpacking : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "tindrel-unpack-XXXXXX").string();
    root_ = mkdtemp(pattern.data());
    into_ = root_ / "into";
    fs::create_directory(into_);
  }
  void TearDown() override { fs::remove_all(root_); }

  fs::path root_;
  fs::path into_;
};

// The archive's top directory has a name of its own, and the expected tree starts at Contents, so
// that name must not matter. Mode 600 on data.txt shows that modes come from the archive, and the
// link is described by its target.
TEST_F(Unpacking, a_bundle_lands_without_its_top_directory_with_modes_and_links) {
  ASSERT_TRUE(
      unpack_archive(testing::make_archive(testing::bundle_entries("Other Name.app", "B")), into_)
          .ok());
  EXPECT_EQ(testing::describe_tree(into_),
            "Contents dir\n"
            "Contents/Info.plist file 644 plist B\n\n"
            "Contents/MacOS dir\n"
            "Contents/MacOS/tindrel-desktop file 755 #!/bin/sh\necho B\n\n"
            "Contents/Resources dir\n"
            "Contents/Resources/current link data.txt\n"
            "Contents/Resources/data.txt file 600 data B\n\n");
}

TEST_F(Unpacking, a_hostile_entry_fails_the_whole_archive_and_writes_nothing_outside) {
  const fs::path outside = root_ / "outside";
  fs::create_directory(outside);
  // This link is on disk before any archive is read, so no entry announces it; the unpacker has to
  // notice it while writing.
  fs::create_directory_symlink(outside, into_ / "planted");
  struct Case {
    const char* name;
    std::vector<Entry> entries;
  };
  // In the third case the link lands at into_/out, where ../outside means root_/outside; following
  // it would create a file there.
  const std::vector<Case> cases = {
      {"an absolute path", {{Entry::file, (outside / "abs").string(), "x"}}},
      {"a climbing path", {{Entry::file, "B.app/../../outside/up", "x"}}},
      {"a link out, then a file through it",
       {{Entry::symlink, "B.app/out", "../outside"}, {Entry::file, "B.app/out/through", "x"}}},
      {"a file through a link already on disk", {{Entry::file, "B.app/planted/through", "x"}}},
      {"a hard link to a file outside",
       {{Entry::hardlink, "B.app/hard", (outside / "secret").string()}}},
      {"a device node", {{Entry::device, "B.app/null", ""}}},
      {"a FIFO", {{Entry::fifo, "B.app/pipe", ""}}},
  };
  testing::write_file(outside / "secret", "secret");
  for (const Case& c : cases) {
    system::StepOutcome outcome = unpack_archive(testing::make_archive(c.entries), into_);
    EXPECT_FALSE(outcome.ok()) << c.name;
    // The secret file has to be the only content of the outside directory after each case; the
    // failure alone would not show that nothing was written first.
    EXPECT_EQ(testing::describe_tree(outside), "secret file 644 secret\n")
        << c.name << ": " << outcome.text;
  }
}

TEST_F(Unpacking, a_broken_archive_fails_with_the_reader_text) {
  std::string archive = testing::make_archive(
      testing::with_payload(testing::bundle_entries("B.app", "B"), "B.app", 100000));
  // The half archive still begins as valid gzip and fails partway through the data, while the
  // other text fails at the start. Both have to carry the same prefix.
  for (const std::string& broken :
       {archive.substr(0, archive.size() / 2), std::string("not gzip at all")}) {
    system::StepOutcome outcome = unpack_archive(broken, into_);
    EXPECT_FALSE(outcome.ok());
    EXPECT_TRUE(outcome.text.starts_with("Could not read the update archive: ")) << outcome.text;
  }
}

}  // namespace
}  // namespace tindrel::update
