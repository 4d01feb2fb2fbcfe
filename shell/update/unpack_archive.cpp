/*
 * Unpacks a gzip-compressed tar held in memory onto the disk with libarchive. A reader pulls the
 * bytes through a callback; each entry is described to the EntryRules, given an absolute path
 * below the target directory and handed to a disk writer, with its data blocks following if it is
 * a regular file. The first failure ends the run and comes back as an error code with a text.
 * Entries already written are not rolled back.
 */
#include "shell/update/unpack_archive.h"

#include <archive.h>
#include <archive_entry.h>
#include <sys/stat.h>

#include <cerrno>
#include <memory>

#include "shell/system/os_error_text.h"
#include "shell/update/archive_rules.h"

namespace tindrel::update {
namespace {

namespace fs = std::filesystem;

constexpr std::size_t read_block = 32768;

struct ReaderDeleter {
  void operator()(archive* reader) const { archive_read_free(reader); }
};
struct WriterDeleter {
  void operator()(archive* writer) const { archive_write_free(writer); }
};

// The bytes are borrowed, not copied. `offset` never passes their end, so the subtraction in
// read_next_block cannot wrap.
struct MemorySource {
  std::string_view bytes;
  std::size_t offset = 0;
};

la_ssize_t read_next_block(archive*, void* context, const void** block) {
  auto* source = static_cast<MemorySource*>(context);
  // An archive of 70000 bytes is served as 32768, 32768 and 4464 bytes; the next call returns 0,
  // which libarchive takes as the end of the input.
  const std::size_t length = std::min(read_block, source->bytes.size() - source->offset);
  *block = source->bytes.data() + source->offset;
  source->offset += length;
  return static_cast<la_ssize_t>(length);
}

EntryKind kind_of(archive_entry* entry) {
  // Asked before the file type, which does not tell a hard link from a regular file.
  if (archive_entry_hardlink(entry) != nullptr) return EntryKind::hard_link;
  switch (archive_entry_filetype(entry)) {
    case AE_IFDIR:
      return EntryKind::directory;
    case AE_IFREG:
      return EntryKind::file;
    case AE_IFLNK:
      return EntryKind::symbolic_link;
    // Devices, FIFOs and sockets end up here, and the rules decide about them.
    default:
      return EntryKind::other;
  }
}

enum class Side { reading, writing };

system::StepOutcome archive_failure(archive* handle, std::string_view what,
                                    Side side = Side::reading) {
  const int error = archive_errno(handle);
  const char* said = archive_error_string(handle);
  std::string text = std::string(what) + ": " + (said ? said : "unknown archive error");
  // Writing, libarchive often names the failed call only ("Write failed"), not
  // why; reading, its errno is a format code, not the system's.
  if (side == Side::writing && error > 0) {
    // Added only when libarchive's own text does not hold the reason already, so it is not said
    // twice.
    const std::string reason = system::os_error_text(error);
    if (text.find(reason) == std::string::npos) text += ": " + reason;
  }
  // A failure without a code becomes EIO, so that it does not carry the 0 of a success.
  return system::StepOutcome{error != 0 ? error : EIO, text};
}

// The rules supply a text but no system error, so a refusal is reported as EPERM.
system::StepOutcome refused(const Failure& failure) {
  return system::StepOutcome{EPERM, failure.text};
}

// Copies the entry's data blocks to the disk writer.
system::StepOutcome copy_data(archive* reader, archive* writer, const std::string& path) {
  const void* block;
  std::size_t size;
  la_int64_t offset;
  while (true) {
    // The block belongs to the reader and is valid only until the next read, so it is written out
    // before the loop goes round. `offset` goes with it to keep the gaps of a sparse file in
    // place.
    int status = archive_read_data_block(reader, &block, &size, &offset);
    if (status == ARCHIVE_EOF) return {};
    // A warning while reading is let through; ARCHIVE_FAILED and ARCHIVE_FATAL are lower values
    // and end the copy.
    if (status < ARCHIVE_WARN) return archive_failure(reader, "Could not read the update archive");
    // A short write (a full disk) is only a warning to libarchive; to us it is a broken bundle.
    if (archive_write_data_block(writer, block, size, offset) != ARCHIVE_OK) {
      return archive_failure(writer, "Could not unpack " + path, Side::writing);
    }
  }
}

}  // namespace

system::StepOutcome unpack_archive(std::string_view bytes, const fs::path& into) {
  std::unique_ptr<archive, ReaderDeleter> reader(archive_read_new());
  archive_read_support_filter_gzip(reader.get());
  archive_read_support_format_tar(reader.get());
  // The reader keeps a pointer to this object and pulls from it during the loop below, so it must
  // stay in place until the last read.
  MemorySource source{bytes};
  if (archive_read_open(reader.get(), &source, nullptr, read_next_block, nullptr) != ARCHIVE_OK) {
    return archive_failure(reader.get(), "Could not read the update archive");
  }

  std::unique_ptr<archive, WriterDeleter> writer(archive_write_disk_new());
  // The rules refuse the escapes; libarchive checks ".." and links on disk once
  // more. Entries are written by absolute path, so absolute paths stay allowed
  // here, and the directory is taken without links, which the check would refuse.
  archive_write_disk_set_options(writer.get(), ARCHIVE_EXTRACT_PERM |
                                                   ARCHIVE_EXTRACT_SECURE_NODOTDOT |
                                                   ARCHIVE_EXTRACT_SECURE_SYMLINKS);
  std::error_code error;
  // `into` must exist already: canonical fails on a missing path.
  const fs::path root = fs::canonical(into, error);
  if (error)
    return system::StepOutcome{error.value(),
                               "Could not unpack into " + into.string() + ": " + error.message()};

  EntryRules rules;
  archive_entry* entry;
  while (true) {
    int status = archive_read_next_header(reader.get(), &entry);
    if (status == ARCHIVE_EOF) break;
    if (status < ARCHIVE_WARN)
      return archive_failure(reader.get(), "Could not read the update archive");

    // libarchive returns null for a name it cannot give; the rules then see an empty text.
    ArchiveEntry described{archive_entry_pathname(entry) ? archive_entry_pathname(entry) : "",
                           kind_of(entry), ""};
    if (described.kind == EntryKind::hard_link) {
      described.link_target = archive_entry_hardlink(entry);
    } else if (described.kind == EntryKind::symbolic_link && archive_entry_symlink(entry)) {
      // Shown to the rules but not rewritten: unlike a hard link, a symbolic link is written with
      // the target it has in the archive.
      described.link_target = archive_entry_symlink(entry);
    }
    Result<std::string> inside = rules.admit(described);
    if (!inside) return refused(inside.error());
    // The top directory is `into` itself, which exists already.
    if (inside->empty()) continue;

    // `inside` has to be relative, because joining an absolute path with `/` would discard `root`.
    const fs::path target = root / *inside;
    archive_entry_set_pathname(entry, target.c_str());
    if (described.kind == EntryKind::hard_link) {
      // A hard link's target is a file unpacked from this archive, so it needs the same root in
      // front; a relative one would be looked up from the process's working directory.
      archive_entry_set_hardlink(entry, (root / rules.hard_link_target(described)).c_str());
    }
    if (archive_write_header(writer.get(), entry) != ARCHIVE_OK) {
      return archive_failure(writer.get(), "Could not unpack " + target.string(), Side::writing);
    }
    // Directories and links have no data to copy, and an empty file is complete with its header.
    if (archive_entry_size(entry) > 0 && described.kind == EntryKind::file) {
      if (auto copied = copy_data(reader.get(), writer.get(), target.string()); !copied.ok()) {
        return copied;
      }
    }
    if (archive_write_finish_entry(writer.get()) != ARCHIVE_OK) {
      return archive_failure(writer.get(), "Could not unpack " + target.string(), Side::writing);
    }
  }
  // Closing applies what libarchive puts off to the end, such as directory permissions, so its
  // result is checked here; the deleter would drop it.
  if (archive_write_close(writer.get()) != ARCHIVE_OK) {
    return archive_failure(writer.get(), "Could not unpack into " + into.string(), Side::writing);
  }
  return {};
}

}  // namespace tindrel::update
