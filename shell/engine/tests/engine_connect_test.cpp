/*
 * Runs the connect sequence against real processes: a recorded engine is probed over HTTP, and one
 * is launched from a temporary bundle when the recorded one cannot be used. Engines report what
 * they do as JSON lines in a log, or as lines in a ready file for the reference engine, and the
 * fixture reads these back to find process ids. Tests compare the reply with the discovery file
 * and with those events, which separates an engine that was already running from one that connect
 * launched. Some tests replace single steps to count attempts without waiting.
 */
#include <gtest/gtest.h>

#include <asio/co_spawn.hpp>
#include <asio/thread_pool.hpp>
#include <future>
#include <nlohmann/json.hpp>
#include <sstream>

#include "shell/engine/engine_connect.h"
#include "shell/engine/read_discovery.h"
#include "shell/engine/tests/loopback_server.h"
#include "shell/engine/tests/processes.h"
#include "shell/engine/tests/run_to_end.h"
#include "shell/engine/tests/test_support.h"

namespace tindrel::engine {
namespace {

namespace fs = std::filesystem;
using json = nlohmann::json;

const std::string kVersion = "0.1.0-build.7+569be990e358";

// A bundle whose runtime is the real node and whose engine is a script that
// logs what it does; every engine it or the test starts is stopped at the end.
class EngineConnect : public ::testing::Test {
 protected:
  void SetUp() override {
    node = testing::find_node();
    // The skip leaves only this function, so a derived SetUp has to check IsSkipped() before it
    // uses node or resources.
    if (!node) GTEST_SKIP() << "no node on PATH";
    resources = home.path() / "Resources";
    fs::create_directories(resources / "desktop-runtime/engine/dist");
    fs::create_symlink(*node, resources / "desktop-runtime/node");
    install_engine(FAKE_ENGINE_SCRIPT);
    app.version = kVersion;
    app.resource_directory = [dir = resources]() -> Result<fs::path> { return dir; };
  }

  void TearDown() override {
    // Engines launched by connect() are not in started; their pids are known only from what they
    // logged or wrote to the ready file, so all three sources are needed.
    for (const auto& start : events("start")) testing::stop_process(start["pid"].get<pid_t>());
    for (pid_t pid : reference_engines()) testing::stop_process(pid);
    for (pid_t pid : started) testing::stop_process(pid);
  }

  // The reference engine reports each start as "ready ADDRESS PID".
  std::vector<pid_t> reference_engines() const {
    std::vector<pid_t> pids;
    std::istringstream lines(testing::read_file(ready_path));
    for (std::string word, address; lines >> word >> address;) {
      pid_t pid = 0;
      // A line cut off before its pid fails this read, which also ends the loop, so no half-read
      // entry is added.
      if (lines >> pid) pids.push_back(pid);
    }
    return pids;
  }

  void install_engine(const fs::path& script) {
    fs::path target = resources / "desktop-runtime/engine/dist/index.js";
    // Removes the link itself, not the script it points to. Creating a link over an existing name
    // fails, and removing an absent one, as on the first call from SetUp, does no harm.
    fs::remove(target);
    fs::create_symlink(script, target);
  }

  std::vector<json> events(const std::string& name) const {
    std::vector<json> found;
    std::istringstream lines(testing::read_file(log_path));
    for (std::string line; std::getline(lines, line);) {
      // Parsing is told not to throw: the log may be read while an engine is still writing, and a
      // half-written line is then discarded instead of ending the test.
      json event = json::parse(line, nullptr, false);
      if (!event.is_discarded() && event.value("event", "") == name) found.push_back(event);
    }
    return found;
  }

  // The log is shared by all engines of a test, so this drops the events of the one the test
  // started itself. Passing 0 keeps everything, since no engine has that pid.
  std::vector<json> events_of_others(const std::string& name, pid_t other) const {
    std::vector<json> found;
    for (auto& event : events(name)) {
      if (event["pid"].get<pid_t>() != other) found.push_back(event);
    }
    return found;
  }

  // An engine that was running before the command: started by the test, not launched.
  pid_t start_running_engine(const std::map<std::string, std::string>& knobs) {
    pid_t pid =
        testing::start_process(*node, {FAKE_ENGINE_SCRIPT}, knobs, home.path() / "running.out");
    started.push_back(pid);
    // Waits until this very pid has logged either event, because other engines may write to the
    // same log. A timeout is recorded as a failure but the pid is still returned, and it is
    // already in started, so TearDown stops it.
    bool up = testing::wait_for([&] {
      for (const char* name : {"discovery", "listening"}) {
        for (auto& event : events(name)) {
          if (event["pid"].get<pid_t>() == pid) return true;
        }
      }
      return false;
    });
    EXPECT_TRUE(up) << testing::read_file(home.path() / "running.out");
    return pid;
  }

  // Blocks until the whole sequence has ended. The launch record belongs to the fixture, so calls
  // within one test share it.
  Result<EngineConnection> connect() {
    return testing::run_to_end(connect_with(engine_steps(app, launches)));
  }

  // Must stay the first member: the paths and variables below are built from it in order of
  // declaration. They are set before SetUp runs, so the processes started later inherit them.
  testing::TempHome home;
  fs::path log_path = home.path() / "engine.log";
  testing::ScopedVariable log_variable{"FAKE_ENGINE_LOG", log_path.string()};
  fs::path ready_path = home.path() / "reference-ready";
  testing::ScopedVariable ready_variable{"TINDREL_REFERENCE_READY_FILE", ready_path.string()};
  testing::ScopedVariable lifetime_variable{"TINDREL_REFERENCE_EXIT_AFTER_S", "60"};
  std::optional<fs::path> node;
  fs::path resources;
  AppHandle app;
  LaunchRecord launches;
  std::vector<pid_t> started;
};

TEST_F(EngineConnect, UsesARunningEngineWithoutLaunching) {
  pid_t running = start_running_engine({});
  // Read before connecting, so that a launch which rewrote the file would show up as a difference
  // from the reply.
  auto on_disk = read_discovery();
  ASSERT_TRUE(on_disk) << on_disk.error().text;

  auto result = connect();
  ASSERT_TRUE(result) << result.error().text;
  EXPECT_EQ(*result, *on_disk);
  EXPECT_TRUE(events_of_others("start", running).empty()) << "an engine was launched";
  auto requests = events("request");
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0]["method"], "GET");
  EXPECT_EQ(requests[0]["url"], "/v1/operations");
  EXPECT_EQ(requests[0]["authorization"], "Bearer " + on_disk->token);
}

TEST_F(EngineConnect, ProbesWithoutTheTrailingSlashesAndRepliesWithTheAddressAsWritten) {
  // The recorded address ends in "//", and joining the path to it unchanged would request
  // "///v1/operations". The logged url shows that the slashes are dropped for the probe, while the
  // reply keeps them.
  start_running_engine({{"FAKE_ENGINE_SUFFIX", "//"}});
  auto result = connect();
  ASSERT_TRUE(result) << result.error().text;
  EXPECT_TRUE(result->address.ends_with("//")) << result->address;
  EXPECT_EQ(result->address, read_discovery()->address);
  auto requests = events("request");
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0]["url"], "/v1/operations");
}

struct UnusableEngine {
  const char* name;
  std::map<std::string, std::string> knobs;  // empty: no engine runs, a stale file is left
};

void PrintTo(const UnusableEngine& engine, std::ostream* out) { *out << engine.name; }

class EngineConnectLaunches : public EngineConnect,
                              public ::testing::WithParamInterface<UnusableEngine> {};

TEST_P(EngineConnectLaunches, WhenTheRecordedEngineIsUnusable) {
  // Stays 0 for the stale file, where no engine runs and every start event must count as a launch.
  pid_t running = 0;
  if (GetParam().knobs.empty()) {
    // The record is well formed but names a port on which nothing listens, so reading succeeds and
    // it is the probe that fails.
    testing::write_file(
        home.discovery_file(),
        json{{"address", "http://127.0.0.1:" + std::to_string(testing::closed_port())},
             {"buildType", "production"},
             {"token", std::string(32, 'x')}}
            .dump());
  } else {
    running = start_running_engine(GetParam().knobs);
  }

  auto result = connect();
  ASSERT_TRUE(result) << result.error().text;

  auto launched = events_of_others("start", running);
  ASSERT_EQ(launched.size(), 1u);
  EXPECT_EQ(launched[0]["argv"],
            json({(resources / "desktop-runtime/engine/dist/index.js").string(),
                  "--release-version", kVersion}));
  auto written = events_of_others("discovery", running);
  ASSERT_EQ(written.size(), 1u);
  // The token is compared with the one the launched engine logged, which proves that the reply
  // describes the new engine and not the unusable one.
  EXPECT_EQ(result->token, written[0]["token"]);
  EXPECT_EQ(result->address, written[0]["address"]);
  EXPECT_EQ(result->buildType, "production");
}

// Each case name becomes part of a test name, so it must be unique and made of letters, digits and
// underscores only.
INSTANTIATE_TEST_SUITE_P(
    Engines, EngineConnectLaunches,
    ::testing::Values(UnusableEngine{"stale_file", {}},
                      UnusableEngine{"token_refused", {{"FAKE_ENGINE_STATUS", "401"}}},
                      UnusableEngine{"development_build",
                                     {{"FAKE_ENGINE_BUILD_TYPE", "development"}}},
                      UnusableEngine{"never_answers", {{"FAKE_ENGINE_HANG", "1"}}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(EngineConnect, MakesFiftyAttemptsAfterALaunchWhoseEngineNeverWritesItsFile) {
  // Set in this process, from which the launched engine inherits it.
  testing::ScopedVariable never("FAKE_ENGINE_DISCOVERY", "never");
  ConnectSteps steps = engine_steps(app, launches);
  int attempts = 0, waits = 0;
  // The capture copies the real step before the assignment replaces it, so the wrapper counts and
  // then calls the original, not itself.
  steps.attempt = [&, real = steps.attempt](std::chrono::milliseconds bound) {
    ++attempts;
    return real(bound);
  };
  // Returns at once whatever the delay asked for, so fifty rounds cost no waiting time.
  steps.wait = [&](std::chrono::milliseconds) -> asio::awaitable<void> {
    ++waits;
    co_return;
  };

  auto result = testing::run_to_end(connect_with(steps));
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().text, "Tindrel Engine did not start within 5 seconds.");
  // One attempt looks for a running engine before the launch, and fifty follow it, each paired
  // with a wait.
  EXPECT_EQ(attempts, 1 + 50);
  EXPECT_EQ(waits, 50);
  // With the waits skipped, connect can give up before the launched engine has even started.
  // Waiting for it here makes the start count below meaningful and lets TearDown find its pid in
  // the log.
  EXPECT_TRUE(testing::wait_for([&] { return events("listening").size() == 1; }));
  EXPECT_EQ(events("start").size(), 1u);
}

TEST_F(EngineConnect, TimesOutOnRealTimersWhenNoEngineComesUp) {
  testing::ScopedVariable never("FAKE_ENGINE_DISCOVERY", "never");
  // No step is replaced here, so the test really spends the time until the deadline.
  auto result = testing::run_to_end(engine_connect(app));
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().text, "Tindrel Engine did not start within 5 seconds.");
}

TEST_F(EngineConnect, PassesTheLaunchersFailureOn) {
  // Only the link in the bundle goes; the node it points to is untouched.
  fs::remove(resources / "desktop-runtime/node");
  auto result = connect();
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().text, "Tindrel Engine did not start: No such file or directory");
}

TEST_F(EngineConnect, OverlappingCallsBothCompleteAndLaunchOnce) {
  // Two threads let the calls overlap for real.
  asio::thread_pool pool(2);
  auto spawn = [&] {
    // Owned by the coroutine as well as by spawn(), so it outlives this lambda's return and is
    // still there when the reply arrives.
    auto reply = std::make_shared<std::promise<Result<EngineConnection>>>();
    asio::co_spawn(
        pool,
        [this, reply]() -> asio::awaitable<void> {
          // Each call builds its own steps, but both hand in the same launch record, through which
          // one can learn of the other's launch.
          reply->set_value(co_await connect_with(engine_steps(app, launches)));
        },
        asio::detached);
    return reply->get_future();
  };
  auto first = spawn();
  auto second = spawn();
  auto first_result = first.get();
  auto second_result = second.get();
  pool.join();

  ASSERT_TRUE(first_result) << first_result.error().text;
  ASSERT_TRUE(second_result) << second_result.error().text;
  // Equal replies mean that both calls ended up with the same engine, and the log shows it was
  // started once.
  EXPECT_EQ(*first_result, *second_result);
  EXPECT_EQ(events("start").size(), 1u);
}

struct ReferenceCase {
  const char* name;
  std::map<std::string, std::string> running;   // knobs of an engine already running; empty: none
  std::map<std::string, std::string> launched;  // knobs the launched engine inherits
  std::string failure = "";                     // the reply expected; empty: a connection
};

void PrintTo(const ReferenceCase& c, std::ostream* out) { *out << c.name; }

// Repeats the launch tests with the reference engine's script in the bundle in place of the fake
// one, and skips when that script is not there.
class ReferenceEngine : public EngineConnect, public ::testing::WithParamInterface<ReferenceCase> {
 protected:
  void SetUp() override {
    EngineConnect::SetUp();
    if (IsSkipped()) return;
    script = fs::path(REFERENCE_ENGINE_DIR) / "src/index.js";
    if (!fs::exists(script)) GTEST_SKIP() << "no reference engine at " << script;
    // A relative link target would be looked up from the link's own directory, so the path is made
    // absolute first.
    install_engine(fs::canonical(script));
  }
  fs::path script;
};

TEST_P(ReferenceEngine, IsLaunchedWhenNeededAndUsed) {
  std::optional<EngineConnection> running;
  if (!GetParam().running.empty()) {
    started.push_back(testing::start_process(*node, {script.string(), "--release-version", "0.0.1"},
                                             GetParam().running, home.path() / "running.out"));
    ASSERT_TRUE(testing::wait_for([&] { return !reference_engines().empty(); }))
        << testing::read_file(home.path() / "running.out");
    auto record = read_discovery();
    ASSERT_TRUE(record) << record.error().text;
    // Copied now because an engine launched later replaces the file.
    running = *record;
  }
  // Kept in a vector so the variables stay set until the test ends. They are set after the running
  // engine was started, so only a launched one inherits them.
  std::vector<std::unique_ptr<testing::ScopedVariable>> knobs;
  for (const auto& [name, value] : GetParam().launched) {
    knobs.push_back(std::make_unique<testing::ScopedVariable>(name, value));
  }

  auto result = connect();
  if (!GetParam().failure.empty()) {
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().text, GetParam().failure);
    return;
  }
  ASSERT_TRUE(result) << result.error().text;
  auto on_disk = read_discovery();
  ASSERT_TRUE(on_disk) << on_disk.error().text;
  EXPECT_EQ(*result, *on_disk);
  EXPECT_EQ(result->buildType, "production");
  if (running) {
    EXPECT_NE(result->token, running->token) << "the unusable engine was taken";
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ReferenceEngine,
    ::testing::Values(
        ReferenceCase{"none_running", {}, {}},
        ReferenceCase{
            "slow_to_write_its_file", {}, {{"TINDREL_REFERENCE_DISCOVERY_DELAY_MS", "700"}}},
        ReferenceCase{
            "running_one_refuses_the_token", {{"TINDREL_REFERENCE_PROBE_STATUS", "401"}}, {}},
        // The launched engine leaves a running one alone, so no production engine appears.
        ReferenceCase{"running_one_is_a_development_build",
                      {{"TINDREL_REFERENCE_BUILD_TYPE", "development"}},
                      {},
                      "Tindrel Engine did not start within 5 seconds."}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tindrel::engine
