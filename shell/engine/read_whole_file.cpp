/*
 * Reads a file to its end in pieces of up to 4096 bytes, repeating an open or read that a signal
 * interrupts, and sets no limit on the size.
 */
#include "shell/engine/read_whole_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "shell/engine/os_error_text.h"

namespace tindrel::engine {
namespace {

tindrel::Failure could_not_read(const std::filesystem::path& path, int error_number) {
  return tindrel::fail("Could not read " + path.string() + ": " + os_error_text(error_number));
}

}  // namespace

tindrel::Result<std::string> read_whole_file(const std::filesystem::path& path) {
  int fd;
  do {
    // O_CLOEXEC keeps the descriptor from passing to a program this process executes meanwhile.
    fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return could_not_read(path, errno);

  std::string bytes;
  char chunk[4096];
  while (true) {
    ssize_t count = ::read(fd, chunk, sizeof chunk);
    if (count < 0 && errno == EINTR) continue;
    if (count < 0) {
      // Saved first, because close may overwrite errno.
      int error_number = errno;  // a directory in the file's place fails here: EISDIR
      ::close(fd);
      return could_not_read(path, error_number);
    }
    if (count == 0) break;
    bytes.append(chunk, static_cast<std::size_t>(count));
  }
  ::close(fd);
  return bytes;
}

}  // namespace tindrel::engine
