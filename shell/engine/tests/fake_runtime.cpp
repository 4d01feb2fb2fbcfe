// Installed as desktop-runtime/node in a test bundle: writes what it was given
// (arguments, descriptors, session, streams, directory, one variable) to
// $FAKE_RUNTIME_RECORD and exits.

#include <dirent.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

namespace {

std::string link_target(const std::string& path) {
  char buffer[4096];
  ssize_t length = ::readlink(path.c_str(), buffer, sizeof buffer);
  return length < 0 ? std::string("?") : std::string(buffer, static_cast<std::size_t>(length));
}

}  // namespace

int main(int argc, char** argv) {
  const char* record_path = std::getenv("FAKE_RUNTIME_RECORD");
  if (record_path == nullptr) return 2;

  // Listed before anything here opens a file of its own.
  std::string descriptors;
  if (DIR* directory = ::opendir("/proc/self/fd")) {
    int own = ::dirfd(directory);
    while (dirent* entry = ::readdir(directory)) {
      std::string name = entry->d_name;
      if (name == "." || name == ".." || std::stoi(name) == own) continue;
      descriptors += "fd " + name + " " + link_target("/proc/self/fd/" + name) + "\n";
    }
    ::closedir(directory);
  }

  std::string temporary = std::string(record_path) + ".partial";
  {
    std::ofstream out(temporary);
    for (int i = 0; i < argc; ++i) out << "arg " << argv[i] << "\n";
    out << descriptors;
    out << "pid " << ::getpid() << "\n";
    out << "sid " << ::getsid(0) << "\n";
    out << "ppid " << ::getppid() << "\n";
    char cwd[4096];
    out << "cwd " << (::getcwd(cwd, sizeof cwd) ? cwd : "?") << "\n";
    const char* marker = std::getenv("FAKE_RUNTIME_MARKER");
    out << "marker " << (marker ? marker : "") << "\n";
  }
  std::rename(temporary.c_str(), record_path);
  return 0;
}
