/*
 * Covers the way from the discovery file to a checked connection: where the file is looked for,
 * how it is read, what the parser accepts or refuses, and which addresses count as loopback.
 * Parser, directory and address tests work on values given in the code. The file tests put
 * something at the discovery path of a TempHome and call read_discovery, so that path, size limit,
 * parser and loopback check run together. Tables of cases carry a name that is printed when an
 * expectation fails.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <future>
#include <sstream>

#include "shell/engine/discovery_path.h"
#include "shell/engine/loopback_address.h"
#include "shell/engine/read_discovery.h"
#include "shell/engine/tests/test_support.h"

namespace tindrel::engine {
namespace {

namespace fs = std::filesystem;
using testing::TempHome;

// What several differently written inputs must all come out as, whatever their order, white space
// or extra members.
const EngineConnection kUsual{"http://127.0.0.1:4567", "production", "t0k3n"};

struct ValidCase {
  const char* name;
  std::string content;
  EngineConnection expected;
};

TEST(ParseDiscovery, AcceptsWhatTheRulesAllow) {
  // The nested members are traps for the depth count: "token":5 at depth 2 would be a wrong type,
  // and the "token":"x" inside the list a repeat, if they were taken for the outermost object's
  // own. Empty strings pass because the parser checks form only; the loopback check turns an empty
  // address away later.
  const ValidCase cases[] = {
      {"usual order",
       R"({"address":"http://127.0.0.1:4567","buildType":"production","token":"t0k3n"})", kUsual},
      {"another order",
       R"({"token":"t0k3n","address":"http://127.0.0.1:4567","buildType":"production"})", kUsual},
      {"extra members, nested ones named like ours",
       R"({"processId":4242,"protocolVersion":1,"releaseVersion":"0.1.0",
           "nested":{"token":5,"address":{"buildType":[null]}},"list":[{"token":"x"},"y",1.5,true],
           "address":"http://127.0.0.1:4567","buildType":"production","token":"t0k3n"})",
       kUsual},
      {"development build type",
       R"({"address":"http://127.0.0.1:4567","buildType":"development","token":"t0k3n"})",
       {"http://127.0.0.1:4567", "development", "t0k3n"}},
      {"escapes decoded",
       R"({"address":"http:\/\/127.0.0.1:1\/","buildType":"pro\u0064uction","token":"a\"b\\c\n\u00e9"})",
       {"http://127.0.0.1:1/", "production", "a\"b\\c\n\xC3\xA9"}},
      {"empty strings", R"({"address":"","buildType":"","token":""})", {"", "", ""}},
      {"white space around",
       " \t\r\n{ \"address\" : \"http://127.0.0.1:4567\" ,\n\"buildType\":\"production\",\"token\":"
       "\"t0k3n\"}\n  \t\r\n",
       kUsual},
  };
  for (const auto& c : cases) {
    auto parsed = parse_discovery(c.content);
    ASSERT_TRUE(parsed) << c.name << ": " << parsed.error().text;
    EXPECT_EQ(*parsed, c.expected) << c.name;
  }
}

struct InvalidCase {
  const char* name;
  std::string content;
  // A part of the message is enough, so a case need not spell out the whole position or the JSON
  // library's full wording.
  std::string reason_contains;
};

TEST(ParseDiscovery, RefusesEverythingElseSayingWhatAndWhere) {
  // Has neither braces nor a token, so that a case can add its own token member, or none, and
  // close the object.
  const std::string good_rest = R"("address":"a","buildType":"production")";
  // The second address is a number, yet the repeat is reported, because the name is checked before
  // its value arrives. The object on a second line shows that reading goes on after the closing
  // brace, and that the place given is the first byte that does not belong.
  const InvalidCase cases[] = {
      {"token twice, equal", "{" + good_rest + R"(,"token":"x","token":"x"})",
       "member \"token\" appears more than once at line 1, column "},
      {"address twice, second of another type",
       R"({"address":"a","address":1,"buildType":"b","token":"t"})",
       "member \"address\" appears more than once"},
      {"token a number", "{" + good_rest + R"(,"token":12345})",
       "member \"token\" is a number, not a string"},
      {"token null", "{" + good_rest + R"(,"token":null})",
       "member \"token\" is null, not a string"},
      {"token an object", "{" + good_rest + R"(,"token":{"value":"x"}})",
       "member \"token\" is an object"},
      {"token an array", "{" + good_rest + R"(,"token":["x"]})", "member \"token\" is an array"},
      {"buildType a boolean", R"({"address":"a","buildType":true,"token":"t"})",
       "member \"buildType\" is a boolean"},
      {"token missing", "{" + good_rest + "}", "member \"token\" is missing"},
      {"names are case-sensitive", "{" + good_rest + R"(,"Token":"x"})",
       "member \"token\" is missing"},
      {"second object after", "{" + good_rest + R"(,"token":"x"})" + "\n{}", "line 2, column 1"},
      {"text after", "{" + good_rest + R"(,"token":"x"} x)", "syntax error"},
      {"form feed is not white space", "{" + good_rest + R"(,"token":"x"})" + "\f", "syntax error"},
      {"byte-order mark", "\xEF\xBB\xBF{" + good_rest + R"(,"token":"x"})", "byte-order mark"},
      {"empty file", "", "unexpected end of input"},
      {"only white space", " \n", "unexpected end of input"},
      {"an array", R"([{"address":"a","buildType":"b","token":"t"}])", "an array, not an object"},
      {"a string", R"("text")", "a string, not an object"},
      {"a number", "42", "a number, not an object"},
      {"malformed unknown member", R"({"extra":[1,],"address":"a","buildType":"b","token":"t"})",
       "syntax error"},
      {"cut off half-way", R"({"address":"a","buildType":"produ)", "syntax error"},
      {"invalid UTF-8 in a string", "{" + good_rest + ",\"token\":\"\xFF\"}", "syntax error"},
  };
  for (const auto& c : cases) {
    auto parsed = parse_discovery(c.content);
    ASSERT_FALSE(parsed) << c.name;
    const std::string prefix = "Tindrel Engine discovery is invalid: ";
    // Searching backwards from position 0 can match only at the start, so this checks that the
    // text begins with the prefix.
    EXPECT_EQ(parsed.error().text.rfind(prefix, 0), 0u) << c.name << ": " << parsed.error().text;
    EXPECT_NE(parsed.error().text.find(c.reason_contains), std::string::npos)
        << c.name << ": " << parsed.error().text;
  }
}

TEST(ParseDiscovery, PlacesARuleBrokenOnALaterLine) {
  auto parsed = parse_discovery("{\n  \"token\": \"x\",\n  \"token\": \"x\"\n}");
  ASSERT_FALSE(parsed);
  EXPECT_NE(parsed.error().text.find("at line 3, column "), std::string::npos)
      << parsed.error().text;
}

TEST(EngineConnectionJson, WritesTheThreeMembersInOrderWithoutWhiteSpace) {
  auto parsed = parse_discovery(
      R"({"token":"t0k3n", "processId": 1, "buildType":"production", "address":"http://127.0.0.1:4567"})");
  ASSERT_TRUE(parsed);
  // The input has another order, spaces and a processId; none of them may show in the output,
  // which is built from the three fields alone.
  EXPECT_EQ(to_json(*parsed),
            R"({"address":"http://127.0.0.1:4567","buildType":"production","token":"t0k3n"})");
}

TEST(EngineConnectionJson, EscapesStringsSoTheyReadBackUnchanged) {
  // A quote, a backslash, a newline and a control character need escaping, while the two-byte
  // UTF-8 letter is written as it is.
  EngineConnection odd{"a\"b", "\\", "\n\x01\xC3\xA9"};
  EXPECT_EQ(to_json(odd),
            "{\"address\":\"a\\\"b\",\"buildType\":\"\\\\\",\"token\":\"\\n\\u0001\xC3\xA9\"}");
  // Goes through parse_discovery and not read_discovery, since an address like this one would fail
  // the loopback check.
  auto back = parse_discovery(to_json(odd));
  ASSERT_TRUE(back);
  EXPECT_EQ(*back, odd);
}

struct DirectoryCase {
  const char* name;
  Platform platform;
  // std::nullopt stands for an unset variable and "" for one set to nothing; the cases expect both
  // to be treated alike.
  std::optional<std::string> home;
  std::optional<std::string> xdg;
  fs::path expected;
};

TEST(ConfigurationDirectory, FollowsEachPlatformsRule) {
  // Platform and variables are passed as arguments, so both platforms' rules are tested wherever
  // the test runs. With no usable home and no XDG variable the result is the current directory,
  // ".".
  const DirectoryCase cases[] = {
      {"macOS", Platform::macos, "/Users/ada", std::nullopt,
       "/Users/ada/Library/Application Support"},
      {"macOS ignores XDG", Platform::macos, "/Users/ada", "/x",
       "/Users/ada/Library/Application Support"},
      {"macOS without home", Platform::macos, std::nullopt, std::nullopt, "."},
      {"XDG variable wins", Platform::xdg, "/home/ada", "/x/config", "/x/config"},
      {"XDG variable empty", Platform::xdg, "/home/ada", "", "/home/ada/.config"},
      {"XDG variable unset", Platform::xdg, "/home/ada", std::nullopt, "/home/ada/.config"},
      {"XDG variable without home", Platform::xdg, std::nullopt, "/x", "/x"},
      {"no home at all", Platform::xdg, std::nullopt, std::nullopt, "."},
      {"empty home counts as none", Platform::xdg, "", std::nullopt, "."},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(configuration_directory(c.platform, c.home, c.xdg), c.expected) << c.name;
  }
}

std::string user_database_home() {
  passwd* entry = ::getpwuid(::getuid());
  // The entry lies in storage that a later getpwuid call may overwrite; returning a std::string
  // copies the directory out in time.
  return entry ? entry->pw_dir : "";
}

TEST(DiscoveryFilePath, TakesHomeFromTheUserDatabaseWhenHomeIsEmptyOrUnset) {
  TempHome home;
  // A set XDG_CONFIG_HOME would win, and the home directory would not matter at all.
  testing::ScopedVariable no_xdg("XDG_CONFIG_HOME", std::nullopt);
  const fs::path expected = fs::path(user_database_home()) / ".config/Tindrel/engine.json";
  // If both homes were the same, the checks below could not tell whether the path came from HOME
  // or from the user database.
  ASSERT_NE(user_database_home(), home.path().string());
  {
    testing::ScopedVariable empty("HOME", "");
    EXPECT_EQ(discovery_file_path(), expected);
  }
  {
    testing::ScopedVariable unset("HOME", std::nullopt);
    EXPECT_EQ(discovery_file_path(), expected);
  }
}

TEST(DiscoveryFilePath, UsesXdgConfigHomeThenHome) {
  TempHome home;
  EXPECT_EQ(discovery_file_path(), home.path() / ".config/Tindrel/engine.json");
  testing::ScopedVariable xdg("XDG_CONFIG_HOME", "/somewhere/else");
  EXPECT_EQ(discovery_file_path(), fs::path("/somewhere/else/Tindrel/engine.json"));
}

TEST(ReadDiscovery, ReadsTheFileAfreshOnEveryCall) {
  TempHome home;
  testing::write_file(
      home.discovery_file(),
      R"({"address":"http://127.0.0.1:1","buildType":"production","token":"first"})");
  auto first = read_discovery();
  ASSERT_TRUE(first) << first.error().text;
  EXPECT_EQ(first->token, "first");

  // Address and token both change under the same path, so a record kept from the first call would
  // show as "first" below.
  testing::write_file(
      home.discovery_file(),
      R"({"address":"http://127.0.0.1:2","buildType":"production","token":"second"})");
  auto second = read_discovery();
  ASSERT_TRUE(second) << second.error().text;
  EXPECT_EQ(second->token, "second");
}

TEST(ReadDiscovery, NamesTheFullPathAndTheSystemsReason) {
  TempHome home;
  const fs::path file = home.discovery_file();
  const std::string path = file.string();
  EXPECT_TRUE(path.ends_with("/Tindrel/engine.json"));

  struct Case {
    const char* name;
    std::function<void()> put_in_place;
    std::string reason;
  };
  // /dev/null opens at once and reads as empty. Without a look at the file type it would end as a
  // complaint about empty JSON, not as a file that could not be read.
  const Case cases[] = {
      {"no file", [] {}, "No such file or directory"},
      {"a directory", [&] { fs::create_directories(file); }, "Is a directory"},
      // Opening a FIFO for reading would wait for a writer that never comes.
      {"a FIFO", [&] { ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0); }, "Not a regular file"},
      {"a device", [&] { fs::create_symlink("/dev/null", file); }, "Not a regular file"},
  };
  for (const auto& c : cases) {
    // Clears what the case before left behind: mkfifo and create_symlink fail if something already
    // has the name.
    fs::remove_all(file.parent_path());
    fs::create_directories(file.parent_path());
    c.put_in_place();
    // Runs on a thread of its own so that the test can stop waiting for it. The destructor of this
    // future still waits for the thread, which is why a stuck reader must be freed before
    // `continue`.
    auto reading = std::async(std::launch::async, [] { return read_discovery(); });
    if (reading.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
      // Let a reader stuck in open go, so that the test ends.
      int writer = ::open(file.c_str(), O_WRONLY | O_NONBLOCK);
      // Opening with O_NONBLOCK returns at once, with -1 if no reader is there. Closing the writer
      // then gives a freed reader the end of the file.
      if (writer >= 0) ::close(writer);
      ADD_FAILURE() << c.name << ": the read did not return";
      continue;
    }
    auto read = reading.get();
    ASSERT_FALSE(read) << c.name;
    EXPECT_EQ(read.error().text, "Could not read " + path + ": " + c.reason) << c.name;
  }
}

// Root reads any file, so the read runs in a child that has become nobody.
TEST(ReadDiscovery, ReportsAFileItMayNotRead) {
  TempHome home;
  testing::write_file(home.discovery_file(),
                      R"({"address":"http://127.0.0.1:1","buildType":"production","token":"t"})");
  fs::permissions(home.discovery_file(), fs::perms::none);

  // Carries the child's message back, since assertions made in the child would not reach the
  // parent's test results.
  int channel[2];
  ASSERT_EQ(::pipe(channel), 0);
  pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ::close(channel[0]);
    // The group goes first, because a process that has given up root may no longer change it.
    // Without root neither call is made. Exit status 3 means the change failed, 4 that the message
    // was not written whole; _exit skips the destructors and exit handlers copied from the parent.
    if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) ::_exit(3);
    auto result = read_discovery();
    std::string text = result ? "read it" : result.error().text;
    ssize_t written = ::write(channel[1], text.data(), text.size());
    ::_exit(written == static_cast<ssize_t>(text.size()) ? 0 : 4);
  }
  ::close(channel[1]);
  std::string text;
  char buffer[512];
  // Ends when read returns 0, which happens only once no write end is open; hence the parent
  // closed its own copy above. Reading comes before waitpid so that the child cannot be stuck on a
  // full pipe.
  for (ssize_t got; (got = ::read(channel[0], buffer, sizeof buffer)) > 0;)
    text.append(buffer, got);
  ::close(channel[0]);
  int status = 0;
  ::waitpid(child, &status, 0);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "child status " << status;
  EXPECT_EQ(text, "Could not read " + home.discovery_file().string() + ": Permission denied");
}

// Bytes this process has read through read(2) and its kin so far.
std::uint64_t bytes_read_so_far() {
  std::istringstream io(testing::read_file("/proc/self/io"));
  // Takes the text as pairs of a name with its colon and a number, and gives 0 if no "rchar:" is
  // among them.
  for (std::string name; io >> name;) {
    std::uint64_t value = 0;
    io >> value;
    if (name == "rchar:") return value;
  }
  return 0;
}

TEST(ReadDiscovery, RefusesAFileOverSixtyFourKibibytesWithoutReadingIt) {
  TempHome home;
  const std::string record =
      R"({"address":"http://127.0.0.1:1","buildType":"production","token":"t"})";
  struct Case {
    const char* name;
    std::size_t size;
    bool valid;
  };
  // The limit itself is allowed: 65536 bytes pass and 65537 do not. The last case is 104857600
  // bytes, where reading the file would show clearly in the count.
  const Case cases[] = {
      {"exactly the limit", kMaxDiscoveryBytes, true},
      {"one byte over", kMaxDiscoveryBytes + 1, false},
      {"a hundred megabytes", 100u << 20, false},
  };
  for (const auto& c : cases) {
    // The record padded with white space, which the rules allow; a big file is
    // made sparse, so the test writes little.
    testing::write_file(home.discovery_file(), record);
    fs::resize_file(home.discovery_file(), c.size);
    // Growing a file fills it with zero bytes, which JSON does not take as white space, so the two
    // small cases are written again with spaces. The big one may keep its zeros, as it must be
    // refused before they are read.
    if (c.size - record.size() < (1u << 20)) {
      testing::write_file(home.discovery_file(), record + std::string(c.size - record.size(), ' '));
    }
    const std::uint64_t before = bytes_read_so_far();
    auto read = read_discovery();
    const std::uint64_t read_bytes = bytes_read_so_far() - before;
    if (c.valid) {
      EXPECT_TRUE(read) << c.name << ": " << read.error().text;
      continue;
    }
    ASSERT_FALSE(read) << c.name;
    EXPECT_EQ(read.error().text,
              "Tindrel Engine discovery is invalid: the file is larger than "
              "65536 bytes")
        << c.name;
    // Not zero, because the count covers the whole process and includes the reading of
    // /proc/self/io for `before`. The bound is still far below the 65537 bytes of the smaller
    // refused file.
    EXPECT_LT(read_bytes, 4096u) << c.name << ": the oversized file was read";
  }
}

TEST(NamesLoopbackHost, AcceptsOnlyThisMachinesOwnAddresses) {
  const std::pair<const char*, bool> cases[] = {
      {"http://127.0.0.1:4567", true},
      {"http://127.0.0.1:4567//", true},
      {"https://127.255.255.254/base", true},
      {"http://127.1:80", true},  // the client reads it as 127.0.0.1
      {"http://[::1]:4567", true},
      {"http://localhost:4567", true},
      {"http://LocalHost:4567", true},
      {"http://192.0.2.2:4567", false},
      {"http://128.0.0.1:4567", false},
      {"http://126.255.255.255", false},
      {"http://0.0.0.0:4567", false},
      {"http://10.0.0.1", false},
      {"http://[::2]:4567", false},
      {"http://[::ffff:127.0.0.1]:4567", false},
      {"http://[fe80::1%25lo]:4567", false},
      {"http://[::1%25lo]:4567", false},
      {"http://example.com", false},
      {"http://localhost.example.com:4567", false},
      {"http://127.0.0.1.example.com:4567", false},
      {"http://engine.localhost:4567", false},
      {"http://127.0.0.1@192.0.2.2:4567/", false},
      {"http://192.0.2.2#@127.0.0.1/", false},
      {"http://192.0.2.2\\@127.0.0.1/", false},  // a browser reads the host as 192.0.2.2
      {"http://user@127.0.0.1:4567", false},
      {"127.0.0.1:4567", false},  // no scheme
      {"file:///etc/hostname", false},
      {"", false},
      {"not a url", false},
  };
  for (const auto& [url, loopback] : cases) EXPECT_EQ(names_loopback_host(url), loopback) << url;
  constexpr char with_nul[] = "http://127.0.0.1\0.example.com";
  EXPECT_FALSE(names_loopback_host(std::string(with_nul, sizeof with_nul - 1)));
}

TEST(ReadDiscovery, RefusesAnAddressOffTheLoopback) {
  TempHome home;
  // The empty address parses as a valid string, so it is the loopback check that has to refuse it.
  for (const std::string address : {"http://192.0.2.2:4567", "http://example.com", ""}) {
    testing::write_file(home.discovery_file(),
                        R"({"address":")" + address + R"(","buildType":"production","token":"t"})");
    auto read = read_discovery();
    ASSERT_FALSE(read) << address;
    EXPECT_EQ(read.error().text, "Tindrel Engine discovery is invalid: the address \"" + address +
                                     "\" is not on this machine's loopback");
  }
  // The same file layout with a loopback address is accepted, which shows that the refusals above
  // came from the address.
  testing::write_file(home.discovery_file(),
                      R"({"address":"http://[::1]:4567","buildType":"production","token":"t"})");
  EXPECT_TRUE(read_discovery());
}

}  // namespace
}  // namespace tindrel::engine
