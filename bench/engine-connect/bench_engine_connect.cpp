// engine_connect against a running engine vs. one raw GET of the probe URL,
// and the time a launch adds beyond the engine's own start-up.

#include <curl/curl.h>
#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <optional>
#include <sstream>
#include <thread>
#include <vector>

#include "shell/engine/engine_connect.h"
#include "shell/engine/engine_responds.h"
#include "shell/engine/read_discovery.h"
#include "shell/engine/tests/run_to_end.h"

namespace fs = std::filesystem;
using namespace tindrel;
using namespace tindrel::engine;
using Clock = std::chrono::steady_clock;

extern char** environ;

namespace {

double milliseconds_since(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

double wall_ms() {
  return std::chrono::duration<double, std::milli>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

// Sorts its own copy, so the caller's order is kept. An even count averages the middle pair: {4,
// 1, 3, 2} gives 2.5. The values must not be empty, which main checks before each report.
double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  size_t n = values.size();
  return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// Drops the body but reports all of it as taken; curl fails a transfer whose callback returns
// another count.
std::size_t keep_body(char*, std::size_t size, std::size_t count, void*) { return size * count; }

// The floor: what any client pays for one GET on loopback with a fresh handle.
bool raw_get(const std::string& url, const std::string& token) {
  CURL* curl = curl_easy_init();
  std::string header = "Authorization: Bearer " + token;
  curl_slist* headers = curl_slist_append(nullptr, header.c_str());
  curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
  curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
  curl_easy_setopt(curl, CURLOPT_PROXY, "");
  curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, keep_body);
  // CURLE_OK only says that the transfer completed. A 404 gives it too, hence the separate look at
  // the status.
  bool ok = curl_easy_perform(curl) == CURLE_OK;
  long status = 0;
  curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
  // curl keeps a pointer to this list and does not copy it, so it is freed only after the
  // transfer.
  curl_slist_free_all(headers);
  curl_easy_cleanup(curl);
  return ok && status == 200;
}

// Takes the first executable match in PATH order, as a shell would; an empty path means none was
// found.
fs::path find_node() {
  std::istringstream path(getenv("PATH") ? getenv("PATH") : "");
  for (std::string directory; std::getline(path, directory, ':');) {
    fs::path candidate = fs::path(directory) / "node";
    if (access(candidate.c_str(), X_OK) == 0) return candidate;
  }
  return {};
}

// The child's standard streams go to /dev/null, which keeps engine output out of the report. If
// exec fails, _exit ends the child without flushing stdio buffers copied from the parent.
pid_t start_engine_process(const fs::path& node) {
  pid_t pid = fork();
  if (pid == 0) {
    int null_fd = open("/dev/null", O_RDWR);
    dup2(null_fd, 0);
    dup2(null_fd, 1);
    dup2(null_fd, 2);
    execl(node.c_str(), node.c_str(), FAKE_ENGINE_SCRIPT, static_cast<char*>(nullptr));
    _exit(127);
  }
  return pid;
}

// Works for engines that are not children of this process as well. waitpid settles the case of a
// child; for others, a failing kill with signal 0 means the process is gone, and state Z means it
// has ended but its parent has not reaped it. Gives up after 1000 pauses of 5 ms, about five
// seconds.
void stop(pid_t pid) {
  kill(pid, SIGTERM);
  for (int i = 0; i < 1000; ++i) {
    if (waitpid(pid, nullptr, WNOHANG) == pid) return;
    if (kill(pid, 0) != 0) return;
    std::string stat;
    // Three reads into one string leave the third field, the state: "1234 (node) S" ends as "S".
    std::ifstream("/proc/" + std::to_string(pid) + "/stat") >> stat >> stat >> stat;
    if (stat == "Z") return;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

std::vector<nlohmann::json> log_events(const fs::path& log, const std::string& name) {
  std::vector<nlohmann::json> found;
  std::ifstream in(log);
  for (std::string line; std::getline(in, line);) {
    // Parsing without exceptions turns a malformed line into a discarded value, which is skipped.
    // A log that cannot be opened gives an empty list.
    auto event = nlohmann::json::parse(line, nullptr, false);
    if (!event.is_discarded() && event.value("event", "") == name) found.push_back(event);
  }
  return found;
}

}  // namespace

int main(int argc, char** argv) {
  int samples = argc > 1 ? std::atoi(argv[1]) : 300;
  int launches_to_time = argc > 2 ? std::atoi(argv[2]) : 10;
  fs::path node = find_node();
  if (node.empty()) {
    std::fprintf(stderr, "bench_engine_connect: node is not on PATH\n");
    return 1;
  }

  std::string home_pattern = (fs::temp_directory_path() / "bench-engine-connect-XXXXXX").string();
  // mkdtemp writes the real name over the XXXXXX, so the pattern is copied to home only
  // afterwards.
  if (!mkdtemp(home_pattern.data())) return 1;
  const fs::path home = home_pattern;
  // Set before the first fork, so that engines inherit the scratch directory as their home.
  setenv("HOME", home.c_str(), 1);
  setenv("XDG_CONFIG_HOME", (home / ".config").c_str(), 1);
  const fs::path resources = home / "Resources";
  fs::create_directories(resources / "desktop-runtime/engine/dist");
  fs::create_symlink(node, resources / "desktop-runtime/node");
  fs::create_symlink(FAKE_ENGINE_SCRIPT, resources / "desktop-runtime/engine/dist/index.js");
  AppHandle app;
  app.version = "0.1.0-build.7+569be990e358";
  app.resource_directory = [resources]() -> Result<fs::path> { return resources; };
  curl_global_init(CURL_GLOBAL_DEFAULT);
  int status = 0;

  // Running engine: a whole engine_connect vs. the raw GET, interleaved.
  {
    pid_t engine = start_engine_process(node);
    std::optional<EngineConnection> record;
    // A discovery record alone is not enough: the engine must also answer at it. With 2000 tries
    // and 5 ms pauses, the wait lasts at least ten seconds before giving up.
    for (int i = 0; i < 2000 && !record; ++i) {
      auto read = read_discovery();
      if (read && testing::run_to_end(engine_responds(*read)))
        record = *read;
      else
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    if (!record) {
      std::fprintf(stderr, "bench_engine_connect: the engine did not come up\n");
      stop(engine);
      fs::remove_all(home);
      return 1;
    }
    const std::string url = probe_url(record->address);
    std::vector<double> connect_times, get_times;
    // Twenty extra rounds make up for those thrown away below: the default 300 samples take 320
    // rounds.
    for (int i = 0; i < samples + 20; ++i) {
      auto start = Clock::now();
      auto connected = testing::run_to_end(engine_connect(app));
      double connect_ms = milliseconds_since(start);
      start = Clock::now();
      bool got = raw_get(url, record->token);
      double get_ms = milliseconds_since(start);
      // Samples taken so far are still reported, but the non-zero status skips the launch rounds.
      if (!connected || !got) {
        std::fprintf(stderr, "bench_engine_connect: a request failed\n");
        status = 1;
        break;
      }
      if (i >= 20) {  // the first rounds warm caches and the engine's JIT
        connect_times.push_back(connect_ms);
        get_times.push_back(get_ms);
      }
    }
    // The launch rounds below need this engine gone, or there would be nothing to launch.
    stop(engine);
    if (!connect_times.empty()) {
      double connect_median = median(connect_times), get_median = median(get_times);
      double ratio = connect_median / get_median;
      std::printf("running engine, %zu samples each\n", connect_times.size());
      std::printf("  engine_connect        median %8.3f ms\n", connect_median);
      std::printf("  raw GET (the floor)   median %8.3f ms\n", get_median);
      std::printf("  ratio                        %8.2f  (target <= 2: %s)\n", ratio,
                  ratio <= 2 ? "met" : "MISSED");
    }
  }

  // With a launch: the reply time less the engine's own exec-to-discovery time.
  {
    const fs::path log = home / "engine.log";
    // Inherited by engines started from here on; log_events reads their start and discovery times
    // back from it.
    setenv("FAKE_ENGINE_LOG", log.c_str(), 1);
    std::vector<double> reply_times, engine_times, added;
    for (int i = 0; i < launches_to_time && status == 0; ++i) {
      // Each round starts without a discovery file or log, so the last round's stopped engine
      // leaves no trace. Removing a missing file is no error.
      fs::remove(home / ".config/Tindrel/engine.json");
      fs::remove(log);
      LaunchRecord launches;
      double started = wall_ms();
      auto connected = testing::run_to_end(connect_with(engine_steps(app, launches)));
      double reply_ms = wall_ms() - started;
      auto starts = log_events(log, "start");
      auto written = log_events(log, "discovery");
      // Done before the check below, so that a failed round leaves no logged engine running.
      for (auto& event : starts) stop(event["pid"].get<pid_t>());
      // Exactly one event of each kind makes the [0] lookups valid and rules out a second launch
      // within the round.
      if (!connected || starts.size() != 1 || written.size() != 1) {
        std::fprintf(stderr, "bench_engine_connect: a launch did not connect\n");
        status = 1;
        break;
      }
      // Both times come from the engine's log. With a reply after 180 ms and 150 ms between these
      // two events, the link added 30 ms.
      double engine_ms = written[0]["at"].get<double>() - starts[0]["at"].get<double>();
      reply_times.push_back(reply_ms);
      engine_times.push_back(engine_ms);
      added.push_back(reply_ms - engine_ms);
    }
    if (!added.empty()) {
      // The median of the per-round differences, which need not equal the difference of the two
      // medians printed below.
      double added_median = median(added);
      std::printf("with a launch, %zu launches\n", added.size());
      std::printf("  reply                 median %8.1f ms\n", median(reply_times));
      std::printf("  engine exec->file     median %8.1f ms\n", median(engine_times));
      std::printf("  added by the link     median %8.1f ms  max %.1f ms  (target <= 100 ms: %s)\n",
                  added_median, *std::max_element(added.begin(), added.end()),
                  added_median <= 100 ? "met" : "MISSED");
    }
  }

  // Removes the symbolic links themselves; node and the engine script they point to stay.
  fs::remove_all(home);
  return status;
}
