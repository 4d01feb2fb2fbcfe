/*
 * Builds gzip-compressed tar archives in memory from lists of entries, and turns an unpacked tree
 * back into text for comparison. A test takes bundle_entries, may extend the list with
 * with_payload, and hands it to make_archive; describe_tree then gives a form that does not depend
 * on where the tree lies. Times, modes and payload bytes are fixed, so equal input describes equal
 * content.
 */
#include "shell/update/tests/test_archives.h"

#include <archive.h>
#include <archive_entry.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <sstream>

namespace tindrel::update::testing {

namespace fs = std::filesystem;

std::string make_archive(const std::vector<Entry>& entries) {
  std::string bytes;
  archive* writer = archive_write_new();
  archive_write_add_filter_gzip(writer);
  archive_write_set_format_pax_restricted(writer);
  // Compressed output reaches the string through this callback, which must return the number of
  // bytes it consumed. The writer keeps the string's address, so the string has to live until the
  // writer is closed.
  archive_write_open(
      writer, &bytes, nullptr,
      [](archive*, void* context, const void* data, size_t length) -> la_ssize_t {
        static_cast<std::string*>(context)->append(static_cast<const char*>(data), length);
        return static_cast<la_ssize_t>(length);
      },
      nullptr);
  for (const Entry& e : entries) {
    archive_entry* entry = archive_entry_new();
    archive_entry_set_pathname(entry, e.path.c_str());
    archive_entry_set_perm(entry, e.mode);
    archive_entry_set_mtime(entry, 1700000000, 0);
    switch (e.kind) {
      case Entry::directory:
        archive_entry_set_filetype(entry, AE_IFDIR);
        break;
      case Entry::file:
        archive_entry_set_filetype(entry, AE_IFREG);
        // The size goes into the tar header, which is written before the data, so it must be known
        // here.
        archive_entry_set_size(entry, static_cast<la_int64_t>(e.content.size()));
        break;
      case Entry::symlink:
        archive_entry_set_filetype(entry, AE_IFLNK);
        archive_entry_set_symlink(entry, e.content.c_str());
        break;
      case Entry::hardlink:
        // Tar marks a hard link by its target and not by a file type of its own, so the entry is
        // set up as a regular file without a size or data.
        archive_entry_set_filetype(entry, AE_IFREG);
        archive_entry_set_hardlink(entry, e.content.c_str());
        break;
      case Entry::fifo:
        archive_entry_set_filetype(entry, AE_IFIFO);
        break;
      case Entry::device:
        archive_entry_set_filetype(entry, AE_IFCHR);
        archive_entry_set_rdev(entry, makedev(1, 3));
        break;
    }
    archive_write_header(writer, entry);
    // For links `content` is the target, already stored in the header, so only files have data
    // written after it.
    if (e.kind == Entry::file) archive_write_data(writer, e.content.data(), e.content.size());
    archive_entry_free(entry);
  }
  // Closing flushes the rest of the compressed stream into the string; returning the bytes before
  // this would give a cut archive.
  archive_write_close(writer);
  archive_write_free(writer);
  return bytes;
}

// Directories come before what they contain. The files differ in mode (0755, 0644, 0600), so a
// lost permission shows up in describe_tree, and the link's target is relative, so it holds
// wherever the tree is unpacked.
std::vector<Entry> bundle_entries(const std::string& top, const std::string& marker) {
  return {
      {Entry::directory, top + "/", "", 0755},
      {Entry::directory, top + "/Contents/", "", 0755},
      {Entry::directory, top + "/Contents/MacOS/", "", 0755},
      {Entry::file, top + "/Contents/MacOS/tindrel-desktop", "#!/bin/sh\necho " + marker + "\n",
       0755},
      {Entry::file, top + "/Contents/Info.plist", "plist " + marker + "\n", 0644},
      {Entry::directory, top + "/Contents/Resources/", "", 0755},
      {Entry::file, top + "/Contents/Resources/data.txt", "data " + marker + "\n", 0600},
      {Entry::symlink, top + "/Contents/Resources/current", "data.txt", 0777},
  };
}

std::vector<Entry> with_payload(std::vector<Entry> entries, const std::string& top,
                                std::size_t size) {
  std::string bytes(size, '\0');
  // The start value must not be zero, because shifts and exclusive-or would then yield zero for
  // ever. Being fixed, it gives the same payload for the same size on each run.
  std::uint32_t state = 2463534242u;
  for (char& byte : bytes) {
    state ^= state << 13, state ^= state >> 17, state ^= state << 5;
    byte = static_cast<char>(state);
  }
  entries.push_back({Entry::file, top + "/Contents/Resources/payload", bytes, 0644});
  return entries;
}

std::string describe_tree(const fs::path& root) {
  std::vector<std::string> lines;
  for (const auto& item : fs::recursive_directory_iterator(root)) {
    const std::string path = item.path().lexically_relative(root).string();
    // Links are tested first because is_directory follows them, and a link to a directory would
    // otherwise be listed as a directory.
    if (item.is_symlink()) {
      lines.push_back(path + " link " + fs::read_symlink(item.path()).string());
    } else if (item.is_directory()) {
      lines.push_back(path + " dir");
    } else {
      std::ifstream in(item.path(), std::ios::binary);
      std::ostringstream content;
      content << in.rdbuf();
      // Keeps the nine permission bits and drops set-id and sticky bits; 0644 is printed as "644".
      const auto perms = static_cast<int>(item.status().permissions()) & 0777;
      std::ostringstream mode;
      mode << std::oct << perms;
      lines.push_back(path + " file " + mode.str() + " " + content.str());
    }
  }
  // Directory iteration has no defined order, so without sorting equal trees could give different
  // text.
  std::sort(lines.begin(), lines.end());
  std::string described;
  for (const std::string& line : lines) described += line + "\n";
  return described;
}

}  // namespace tindrel::update::testing
