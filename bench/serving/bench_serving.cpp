// For every embedded file: microseconds per served request, and for files
// over 10 KB the ratio to a raw Brotli decode of the same stored bytes.

#include <brotli/decode.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "shell/embedded/embedded_files.h"
#include "shell/embedded/serve.h"

namespace {

using namespace tindrel;
using Clock = std::chrono::steady_clock;

constexpr std::string_view configured_policy =
    "default-src 'self'; connect-src 'self' ipc: http://ipc.localhost http://127.0.0.1:*; "
    "img-src 'self' asset: http://asset.localhost; style-src 'self' 'unsafe-inline'";
constexpr double ratio_target = 1.10;
constexpr std::size_t ratio_threshold = 10 * 1024;
// Odd, so the median is one real measurement: index 10 of 21.
constexpr int rounds = 21;

// Writes to a volatile cannot be optimised away, which keeps the timed calls from being dropped as
// unused work.
volatile std::size_t sink;

void serve_once(const EmbeddedFiles& files, std::string_view key) {
  Result<ServedFile> served = serve(files, key, configured_policy);
  sink = served ? served->bytes.size() : 0;
}

// What any caller pays at least: one buffer of the known size, one decode.
void raw_decode_once(const EmbeddedFile& file) {
  std::string bytes(file.size, '\0');
  // In: the room in the buffer. Out: the number of bytes decoded.
  std::size_t size = bytes.size();
  BrotliDecoderDecompress(file.brotli.size(),
                          reinterpret_cast<const std::uint8_t*>(file.brotli.data()), &size,
                          reinterpret_cast<std::uint8_t*>(bytes.data()));
  sink = size;
}

// Reads the clock once around the whole batch, so its cost is spread over all calls. batch must be
// at least 1, as it divides the elapsed time.
template <typename F>
double microseconds_per_call(F&& call, int batch) {
  auto start = Clock::now();
  for (int i = 0; i < batch; ++i) call();
  std::chrono::duration<double, std::micro> elapsed = Clock::now() - start;
  return elapsed.count() / batch;
}

// Expects at least one value; for an even count it would take the upper of the middle two.
double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

// Medians over the rounds, in microseconds per call.
struct Figures {
  double serve_us;
  double raw_us;
};

// Rounds alternate between the two so that drift in the machine hits both alike.
Figures measure(const EmbeddedFiles& files, const EmbeddedFile& file) {
  auto serve_call = [&] { serve_once(files, file.key); };
  auto raw_call = [&] { raw_decode_once(file); };
  // Untimed calls first, so that cold caches do not distort the estimate.
  for (int i = 0; i < 3; ++i) serve_call(), raw_call();
  // The lower bound keeps the division below away from zero.
  double estimate = std::max(microseconds_per_call(serve_call, 3), 0.01);
  // An estimate of 8 us gives 250 calls; one of 5000 us gives 0, raised to 1. The raw decode uses
  // the same batch size.
  int batch = std::clamp(static_cast<int>(2000 / estimate), 1, 100000);  // about 2 ms a batch
  std::vector<double> served, raw;
  for (int r = 0; r < rounds; ++r) {
    served.push_back(microseconds_per_call(serve_call, batch));
    raw.push_back(microseconds_per_call(raw_call, batch));
  }
  return {median(served), median(raw)};
}

}  // namespace

int main() {
  const EmbeddedFiles& files = embedded_files();
  std::printf("%-72s %9s %9s %10s %10s %7s\n", "file", "stored", "bytes", "serve us", "decode us",
              "ratio");
  int large = 0, within = 0;
  double total_us = 0;
  for (const EmbeddedFile& file : files.all) {
    Figures figures = measure(files, file);
    total_us += figures.serve_us;
    // The key is printed by explicit length, since a string view need not end in a null byte.
    std::printf("%-72.*s %9zu %9zu %10.2f %10.2f", static_cast<int>(file.key.size()),
                file.key.data(), file.brotli.size(), file.size, figures.serve_us, figures.raw_us);
    // Judged by the decoded size, not the stored one; a file of exactly 10240 bytes gets no ratio.
    if (file.size > ratio_threshold) {
      double ratio = figures.serve_us / figures.raw_us;
      ++large;
      if (ratio <= ratio_target) ++within;
      std::printf(" %7.3f%s", ratio, ratio <= ratio_target ? "" : "  over target");
    }
    std::printf("\n");
  }
  std::printf(
      "%zu files, %.1f us to serve each once; %d of %d files over 10 KB within %.2f x a raw "
      "decode\n",
      files.all.size(), total_us, within, large, ratio_target);
  // A ratio over target shows in the table only, not in the exit status.
  return 0;
}
