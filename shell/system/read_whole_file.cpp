/*
 * Reads a regular file into a string through plain POSIX calls. The overload without a limit calls
 * the one with it and unwraps the optional. The limit is checked twice, first against the size
 * fstat reports and then against the bytes really read. Failures go through could_not_read, which
 * gives them one common form, and each return after a successful open closes the descriptor first.
 */
#include "shell/system/read_whole_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>

#include "shell/system/os_error_text.h"

namespace tindrel::system {
namespace {

tindrel::Failure could_not_read(const std::filesystem::path& path, const std::string& reason) {
  return tindrel::fail("Could not read " + path.string() + ": " + reason);
}

tindrel::Failure could_not_read(const std::filesystem::path& path, int error_number) {
  return could_not_read(path, os_error_text(error_number));
}

}  // namespace

tindrel::Result<std::string> read_whole_file(const std::filesystem::path& path) {
  // The limit is the greatest length a std::string can have, so the inner optional is dereferenced
  // below without a test.
  auto bytes = read_whole_file(path, std::string().max_size());
  if (!bytes) return bytes.error();
  return std::move(**bytes);
}

tindrel::Result<std::optional<std::string>> read_whole_file(const std::filesystem::path& path,
                                                            std::size_t max_bytes) {
  // Non-blocking, so that a FIFO in the file's place cannot hold the worker
  // thread in open; only a regular file is read at all (a FIFO or a device
  // could block or never end).
  int fd;
  do {
    fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return could_not_read(path, errno);

  struct stat status {};
  if (::fstat(fd, &status) < 0) {
    // Saved before close, which may overwrite errno.
    int error_number = errno;
    ::close(fd);
    return could_not_read(path, error_number);
  }
  if (!S_ISREG(status.st_mode)) {
    ::close(fd);
    if (S_ISDIR(status.st_mode)) return could_not_read(path, EISDIR);
    return could_not_read(path, "Not a regular file");
  }
  // A file of exactly max_bytes is accepted, here and in the loop.
  if (static_cast<std::uintmax_t>(status.st_size) > max_bytes) {
    ::close(fd);
    return std::optional<std::string>();
  }

  std::string bytes;
  char chunk[4096];
  while (true) {
    ssize_t count = ::read(fd, chunk, sizeof chunk);
    if (count < 0 && errno == EINTR) continue;
    if (count < 0) {
      int error_number = errno;
      ::close(fd);
      return could_not_read(path, error_number);
    }
    if (count == 0) break;
    bytes.append(chunk, static_cast<std::size_t>(count));
    // With a limit of 5000, a first chunk of 4096 passes and a second full one makes 8192, which
    // ends the read.
    if (bytes.size() > max_bytes) {
      ::close(fd);
      return std::optional<std::string>();
    }
  }
  ::close(fd);
  return std::optional<std::string>(std::move(bytes));
}

}  // namespace tindrel::system
