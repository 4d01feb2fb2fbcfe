// The update server exchange over real HTTPS: a Node server on 127.0.0.1 with certificates
// from the CA made for this build tree, the client trusting only that CA as the compiled-in
// roots make it.
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "shell/update/check.h"
#include "shell/update/download.h"
#include "shell/update/http_get.h"

namespace tindrel::update {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// A file that cannot be opened gives an empty text, so requests() returns an empty list when there
// is no log yet.
std::string read_text(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// The server as a child whose stdin is our pipe: closing it ends the server.
class UpdateServer {
 public:
  UpdateServer(const fs::path& directory, const json& routes) : directory_(directory) {
    // Needs directory_, which the initializer list has set. The routes and the configuration are
    // both written before the fork, since the child gets the configuration's path at its start.
    set_routes(routes);
    const fs::path pki = TEST_PKI;
    json config = {{"routes", (directory / "routes.json").string()},
                   {"requests", (directory / "requests.jsonl").string()},
                   {"listeners", json::array()}};
    // The name serves three times: `server` uses server.pem and server.key, and origin() later
    // looks up the port under it.
    for (const char* name : {"server", "untrusted", "wrong-host"}) {
      config["listeners"].push_back({{"name", name},
                                     {"cert", (pki / (std::string(name) + ".pem")).string()},
                                     {"key", (pki / (std::string(name) + ".key")).string()}});
    }
    // The temporary stream is closed at the end of this statement, so the file is complete before
    // the child opens it.
    std::ofstream(directory / "config.json") << config.dump();

    int to_server[2], from_server[2];
    EXPECT_EQ(pipe(to_server), 0);
    EXPECT_EQ(pipe(from_server), 0);
    child_ = fork();
    if (child_ == 0) {
      dup2(to_server[0], 0);
      dup2(from_server[1], 1);
      // If the child kept its copy of this write end, its stdin would never reach the end, even
      // after the parent closed its own.
      close(to_server[1]);
      close(from_server[0]);
      execlp("node", "node", TEST_SERVER_SCRIPT, (directory / "config.json").c_str(), nullptr);
      // Reached only when node cannot be started. _exit leaves out the exit handlers and the
      // buffered output that the child inherited from the test process.
      _exit(127);
    }
    close(to_server[0]);
    // With the parent's copy closed, the read below also ends when the child dies without
    // announcing anything.
    close(from_server[1]);
    keep_alive_ = to_server[1];
    std::string line;
    // Waits for the server's first line, which names its ports; the constructor therefore returns
    // only once the server has spoken or ended.
    char c;
    while (read(from_server[0], &c, 1) == 1 && c != '\n') line += c;
    close(from_server[0]);
    // A server that said nothing leaves ports_ empty, and origin() then throws at its lookup.
    const json announced = json::parse(line.empty() ? "{}" : line);
    const json ports = announced.value("ports", json::object());
    for (const auto& [name, port] : ports.items()) {
      ports_[name] = port.get<int>();
    }
  }
  ~UpdateServer() {
    // The pipe must be closed before the wait, or waitpid would wait for a server that is still
    // being kept alive.
    close(keep_alive_);
    int status;
    waitpid(child_, &status, 0);
  }

  void set_routes(const json& routes) {
    // Replaces the whole file, so routes from an earlier call are gone.
    std::ofstream(directory_ / "routes.json") << routes.dump();
  }
  std::string origin(const std::string& listener = "server") {
    return "https://127.0.0.1:" + std::to_string(ports_.at(listener));
  }
  std::vector<json> requests() {
    std::vector<json> seen;
    std::istringstream lines(read_text(directory_ / "requests.jsonl"));
    // The log holds one JSON object on each line; tests take the last element as the latest
    // request.
    for (std::string line; std::getline(lines, line);) seen.push_back(json::parse(line));
    return seen;
  }

 private:
  fs::path directory_;
  pid_t child_ = -1;
  int keep_alive_ = -1;
  // Listener name to port, as the server announced them.
  std::map<std::string, int> ports_;
};

class Https : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp replaces the X's in place, so this must be a writable array and not a pointer to a
    // literal.
    char pattern[] = "/tmp/tindrel-https-XXXXXX";
    directory_ = mkdtemp(pattern);
    server_ = std::make_unique<UpdateServer>(directory_, json::object());
    // Without an announced port origin() throws, so a server that did not start fails the test
    // here, before its body runs.
    ASSERT_NO_FATAL_FAILURE(server_->origin());
  }
  void TearDown() override {
    // The server goes first, as it may still be using files in the directory.
    server_.reset();
    fs::remove_all(directory_);
  }

  TlsTrust trust() const { return TlsTrust{read_text(fs::path(TEST_PKI) / "ca.pem")}; }

  std::string check(const std::vector<std::string>& endpoints, const char* current = "1.9.0",
                    TlsTrust trust_as = {}) {
    if (trust_as.ca_roots_pem.empty()) trust_as.ca_roots_pem = trust().ca_roots_pem;
    CheckInputs inputs{
        {}, *parse_semantic_version(current), PlatformWords{"linux", "x86_64", "app", "app"}};
    for (const std::string& endpoint : endpoints) inputs.endpoints.push_back(*parse_url(endpoint));
    Result<std::optional<AvailableUpdate>> checked = check_for_release(
        inputs, [&](const std::string& url, const std::string& accept, std::uint64_t body_limit) {
          return http_get(HttpRequest{url, accept, body_limit, trust_as});
        });
    if (!checked) return "failed: " + checked.error().text;
    return *checked ? "update " + to_string((*checked)->version) : "no update";
  }

  // Offers the one platform that check() asks for, linux on x86_64. The tests using this manifest
  // stop at the check, so its archive url is not fetched.
  static json manifest(const char* version) {
    return {{"version", version},
            {"platforms",
             {{"linux-x86_64", {{"url", "https://127.0.0.1:1/b.tar.gz"}, {"signature", "c2ln"}}}}}};
  }

  fs::path directory_;
  std::unique_ptr<UpdateServer> server_;
};

TEST_F(Https, the_manifest_request_names_the_version_encoded_and_says_what_it_accepts) {
  // The route is the encoded path, so a request with a bare `+` would not match it. The two
  // versions differ only in their build metadata, which is enough for an update.
  server_->set_routes(
      {{"/1.2.0%2B5/linux/x86_64/app", {{"status", 200}, {"body", manifest("1.2.0+6").dump()}}}});
  EXPECT_EQ(check({server_->origin() + "/{{current_version}}/{{target}}/{{arch}}/{{bundle_type}}"},
                  "1.2.0+5"),
            "update 1.2.0+6");
  std::vector<json> requests = server_->requests();
  ASSERT_EQ(requests.size(), 1u);
  // Header names are in lower case, as Node reports them.
  EXPECT_EQ(requests[0]["headers"]["accept"], "application/json");
  EXPECT_EQ(requests[0]["headers"]["user-agent"], user_agent());
}

TEST_F(Https, endpoints_are_asked_in_turn_as_their_answers_say) {
  // Nothing is expected to listen on port 1, so the connection fails.
  const std::string unreachable = "https://127.0.0.1:1/latest.json";
  const std::string good = server_->origin() + "/good.json", bad = server_->origin() + "/bad.json",
                    broken = server_->origin() + "/500.json",
                    html = server_->origin() + "/page.html",
                    nothing = server_->origin() + "/204.json";
  server_->set_routes({
      {"/good.json", {{"status", 200}, {"body", manifest("v2.0.0").dump()}}},
      {"/bad.json", {{"status", 200}, {"body", R"({"version":"2.0.0","signature":"s"})"}}},
      {"/500.json", {{"status", 500}, {"body", "oops"}}},
      {"/page.html", {{"status", 200}, {"body", "<html></html>"}}},
      {"/204.json", {{"status", 204}}},
  });
  // A failed connection moves on to the next endpoint, and the `v` in front of the served version
  // is gone from the result.
  EXPECT_EQ(check({unreachable, good}), "update 2.0.0");
  // The incomplete manifest's error outlasts the status 500 that follows it; a 500 alone gives the
  // general text below.
  EXPECT_EQ(check({bad, broken}), "failed: the `url` field was not set on the updater response");
  EXPECT_EQ(check({broken}), "failed: Could not fetch a valid release JSON from the remote");
  // Status 204 counts as an answer, so the newer version at the second endpoint does not change
  // the result.
  EXPECT_EQ(check({nothing, good}), "no update");
  // A successful status with a body that is not JSON ends the search too, although the next
  // endpoint has an update.
  EXPECT_TRUE(check({html, good}).starts_with("failed: error decoding response body: "))
      << check({html, good});
  // The connection error is the one reported, even though the 500 came later.
  const std::string lost = check({unreachable, broken});
  EXPECT_TRUE(lost.starts_with("failed: error sending request for url (" + unreachable + "): "))
      << lost;
}

TEST_F(Https, certificates_and_host_names_are_checked_unless_the_flags_say_otherwise) {
  server_->set_routes({{"/latest.json", {{"status", 200}, {"body", manifest("2.0.0").dump()}}}});
  struct Case {
    const char* listener;
    bool invalid_certs, invalid_hostnames;
    bool passes;
  };
  // The plain listener passes with both flags off. The other two fail that way, and each passes
  // once the flag for its own fault is on.
  for (const Case& c :
       {Case{"server", false, false, true}, Case{"untrusted", false, false, false},
        Case{"untrusted", true, false, true}, Case{"wrong-host", false, false, false},
        Case{"wrong-host", false, true, true}}) {
    TlsTrust trust_as = trust();
    trust_as.accept_invalid_certs = c.invalid_certs;
    trust_as.accept_invalid_hostnames = c.invalid_hostnames;
    const std::string url = server_->origin(c.listener) + "/latest.json";
    const std::string got = check({url}, "1.9.0", trust_as);
    if (c.passes) {
      EXPECT_EQ(got, "update 2.0.0") << c.listener;
    } else {
      // Only the beginning is compared, because the reason after the url is the transport's own
      // wording.
      EXPECT_TRUE(got.starts_with("failed: error sending request for url (" + url + "): "))
          << c.listener << ": " << got;
    }
  }
}

TEST_F(Https, a_download_reports_its_chunks_and_fails_with_the_status_and_its_reason) {
  const std::string body(300000, 'z');
  std::ofstream(directory_ / "archive") << body;
  server_->set_routes({
      {"/archive", {{"status", 200}, {"bodyFile", (directory_ / "archive").string()}}},
      {"/cut",
       {{"status", 200}, {"bodyFile", (directory_ / "archive").string()}, {"cutAfter", 100000}}},
      {"/teapot", {{"status", 418}}},
      {"/odd", {{"status", 599}}},
  });
  const DownloadGet get = [&](const std::string& url, std::uint64_t body_limit,
                              const ChunkProgress& progress) {
    EXPECT_EQ(body_limit, archive_body_limit());
    return http_get(HttpRequest{url, "application/octet-stream", body_limit, trust()}, progress);
  };
  std::size_t received = 0;
  std::optional<std::uint64_t> total;
  bool finished = false;
  AvailableUpdate update{{}, {}, {}, server_->origin() + "/archive", ""};
  Result<std::string> downloaded =
      download_update(update, get,
                      {[&](std::size_t chunk, std::optional<std::uint64_t> length) {
                         received += chunk, total = length;
                       },
                       [&] { finished = true; }});
  ASSERT_TRUE(downloaded) << downloaded.error().text;
  EXPECT_EQ(*downloaded, body);
  EXPECT_EQ(received, body.size());
  EXPECT_EQ(total, body.size());
  EXPECT_TRUE(finished);
  EXPECT_EQ(server_->requests().back()["headers"]["accept"], "application/octet-stream");

  for (auto [path, failure] :
       {std::pair{"/teapot", "`Download request failed with status: 418 I'm a teapot`"},
        std::pair{"/odd", "`Download request failed with status: 599 <unknown status code>`"},
        std::pair{"/cut", "error decoding response body: "}}) {
    update.download_url = server_->origin() + path;
    Result<std::string> failed = download_update(update, get, {});
    ASSERT_FALSE(failed) << path;
    EXPECT_TRUE(failed.error().text.starts_with(failure)) << failed.error().text;
  }
}

// A body over the limit is refused whether the server announces it or only streams it, and
// before it costs more memory than the limit; a body of exactly the limit is kept.
TEST_F(Https, a_body_is_kept_up_to_its_limit_and_no_further) {
  constexpr std::uint64_t limit = 200000;
  const std::string exact(limit, 'a'), over(limit + 1, 'a');
  std::ofstream(directory_ / "exact") << exact;
  std::ofstream(directory_ / "over") << over;
  const std::string exact_file = (directory_ / "exact").string(),
                    over_file = (directory_ / "over").string();
  server_->set_routes({
      {"/exact", {{"status", 200}, {"bodyFile", exact_file}}},
      {"/exact-chunked", {{"status", 200}, {"bodyFile", exact_file}, {"chunked", true}}},
      {"/announced-over", {{"status", 200}, {"bodyFile", over_file}}},
      {"/streamed-over", {{"status", 200}, {"bodyFile", over_file}, {"chunked", true}}},
      // Says it is small, then keeps sending.
      {"/announced-small",
       {{"status", 200}, {"endless", true}, {"headers", {{"content-length", "100"}}}}},
      {"/endless", {{"status", 200}, {"endless", true}}},
      {"/endless-404", {{"status", 404}, {"endless", true}}},
  });
  for (const char* path : {"/exact", "/exact-chunked"}) {
    Result<HttpReply> reply =
        http_get(HttpRequest{server_->origin() + path, "application/octet-stream", limit, trust()});
    ASSERT_TRUE(reply) << path << ": " << reply.error().text;
    EXPECT_EQ(reply->status, 200) << path;
    EXPECT_EQ(reply->body.size(), limit) << path;
    EXPECT_FALSE(reply->body_error) << path;
  }
  for (const char* path : {"/announced-over", "/streamed-over", "/endless", "/endless-404"}) {
    const std::string url = server_->origin() + path;
    std::uint64_t kept = 0;
    Result<HttpReply> reply =
        http_get(HttpRequest{url, "application/octet-stream", limit, trust()},
                 [&](std::size_t chunk, std::optional<std::uint64_t>) { kept += chunk; });
    ASSERT_FALSE(reply) << path;
    EXPECT_EQ(reply.error().text, "The response from " + url +
                                      " is larger than 200000 bytes, the most the updater takes.");
    EXPECT_LE(kept, limit) << path;
  }
  // curl itself refuses a body longer than its Content-Length.
  Result<HttpReply> lying = http_get(
      HttpRequest{server_->origin() + "/announced-small", "application/json", limit, trust()});
  ASSERT_TRUE(lying);
  EXPECT_LE(lying->body.size(), 100u);
}

TEST_F(Https, a_manifest_answer_is_kept_up_to_one_mebibyte_then_the_next_endpoint_is_asked) {
  std::string padded = manifest("2.0.0").dump();
  padded.insert(padded.size() - 1, kManifestBodyLimit - padded.size(), ' ');
  ASSERT_EQ(padded.size(), kManifestBodyLimit);
  std::ofstream(directory_ / "padded.json") << padded;
  std::ofstream(directory_ / "longer.json") << padded << ' ';
  server_->set_routes({
      {"/padded.json", {{"status", 200}, {"bodyFile", (directory_ / "padded.json").string()}}},
      {"/longer.json", {{"status", 200}, {"bodyFile", (directory_ / "longer.json").string()}}},
      {"/endless.json", {{"status", 200}, {"endless", true}}},
      {"/good.json", {{"status", 200}, {"body", manifest("2.0.0").dump()}}},
  });
  const std::string origin = server_->origin();
  const std::string too_large = " is larger than 1048576 bytes, the most the updater takes.";
  EXPECT_EQ(check({origin + "/padded.json"}), "update 2.0.0");
  EXPECT_EQ(check({origin + "/longer.json"}),
            "failed: The response from " + origin + "/longer.json" + too_large);
  EXPECT_EQ(check({origin + "/endless.json"}),
            "failed: The response from " + origin + "/endless.json" + too_large);
  // Like a connection that broke: remembered, and the next endpoint asked.
  EXPECT_EQ(check({origin + "/endless.json", origin + "/good.json"}), "update 2.0.0");
}

TEST(ReservedNames, hosts_under_invalid_are_told_apart_from_others) {
  // The last label decides, whatever its case and with or without a closing dot, and the host
  // comes back as it was written. `invalid.example` and `notinvalid` show that a first label or a
  // matching ending is not enough.
  const std::pair<const char*, std::optional<std::string>> cases[] = {
      {"https://updates.tindrel-test.invalid/latest.json", "updates.tindrel-test.invalid"},
      {"https://UPDATES.INVALID./latest.json", "UPDATES.INVALID."},
      {"https://invalid/latest.json", "invalid"},
      {"https://invalid.example/latest.json", std::nullopt},
      {"https://notinvalid/latest.json", std::nullopt},
      {"https://127.0.0.1:8443/latest.json", std::nullopt},
      {"not a url", std::nullopt},
  };
  for (const auto& [url, host] : cases) EXPECT_EQ(reserved_invalid_host(url), host) << url;
}

TEST(ReservedNames, a_host_under_invalid_is_never_looked_up) {
  Result<HttpReply> reply =
      http_get(HttpRequest{"https://updates.tindrel-test.invalid/desktop/latest.json",
                           "application/json",
                           kManifestBodyLimit,
                           {}});
  ASSERT_FALSE(reply);
  EXPECT_EQ(reply.error().text,
            "error sending request for url "
            "(https://updates.tindrel-test.invalid/desktop/latest.json): Could not "
            "resolve host: updates.tindrel-test.invalid");
}

}  // namespace
}  // namespace tindrel::update
