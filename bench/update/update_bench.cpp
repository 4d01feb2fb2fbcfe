// One update's work on an archive, timed by phase, with the process's peak memory:
//   update_bench --archive FILE --signature SIG --pubkey PUB --into DIR
//                [--url URL --ca PEM]     download it first instead of reading FILE
// Prints "read_ms= download_ms= verify_ms= unpack_ms= archive_bytes= peak_rss_kb= base_rss_kb=".
#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <sstream>
#include <string>

#include "shell/system/read_whole_file.h"
#include "shell/update/base64.h"
#include "shell/update/download.h"
#include "shell/update/minisign.h"
#include "shell/update/unpack_archive.h"

using namespace tindrel;
using Clock = std::chrono::steady_clock;

namespace {

// The file's bytes; a file that cannot be read ends the run with its reason.
std::string read_file(const std::string& path) {
  Result<std::string> bytes = system::read_whole_file(path);
  if (!bytes) {
    std::fprintf(stderr, "update_bench: %s\n", bytes.error().text.c_str());
    std::exit(1);
  }
  return std::move(bytes).value();
}

long peak_rss_kb() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

double since(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

}  // namespace

int main(int argc, char** argv) {
  std::map<std::string, std::string> options;
  for (int i = 1; i + 1 < argc; i += 2) options[argv[i]] = argv[i + 1];
  for (const char* required : {"--archive", "--signature", "--pubkey", "--into"}) {
    if (!options.count(required)) {
      std::fprintf(stderr, "update_bench: %s is missing\n", required);
      return 2;
    }
  }
  const long base = peak_rss_kb();
  // Both keys the way the manifest and the configuration carry them.
  const std::string signature = update::encode_base64(read_file(options["--signature"]));
  const std::string pubkey = update::encode_base64(read_file(options["--pubkey"]));

  std::string archive;
  double read_ms = 0, download_ms = 0;
  auto start = Clock::now();
  if (options.count("--url")) {
    update::TlsTrust trust{read_file(options["--ca"])};
    Result<std::string> downloaded = update::download_update(
        update::AvailableUpdate{{}, {}, {}, options["--url"], signature},
        [&](const std::string& url, std::uint64_t body_limit,
            const update::ChunkProgress& progress) {
          return update::http_get(
              update::HttpRequest{url, "application/octet-stream", body_limit, trust}, progress);
        },
        {});
    if (!downloaded) {
      std::fprintf(stderr, "update_bench: %s\n", downloaded.error().text.c_str());
      return 1;
    }
    archive = std::move(downloaded).value();
    download_ms = since(start);
  } else {
    archive = read_file(options["--archive"]);
    read_ms = since(start);
  }

  start = Clock::now();
  if (Result<void> verified = update::verify_archive(archive, signature, pubkey); !verified) {
    std::fprintf(stderr, "update_bench: %s\n", verified.error().text.c_str());
    return 1;
  }
  const double verify_ms = since(start);

  start = Clock::now();
  if (system::StepOutcome unpacked = update::unpack_archive(archive, options["--into"]);
      !unpacked.ok()) {
    std::fprintf(stderr, "update_bench: %s\n", unpacked.text.c_str());
    return 1;
  }
  const double unpack_ms = since(start);
  std::printf(
      "read_ms=%.1f download_ms=%.1f verify_ms=%.1f unpack_ms=%.1f archive_bytes=%zu "
      "peak_rss_kb=%ld base_rss_kb=%ld\n",
      read_ms, download_ms, verify_ms, unpack_ms, archive.size(), peak_rss_kb(), base);
  return 0;
}
