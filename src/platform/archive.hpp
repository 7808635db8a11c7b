#pragma once
// Reading ZIP and gzip-compressed tar archives entry by entry, through libarchive, which is loaded by the
// first command that unpacks something and by no other. Nothing is held in memory whole: an entry's bytes
// are pulled in pieces. One reader per thread.

#include <cstddef>
#include <filesystem>
#include <functional>
#include <span>
#include <string>

namespace zarn::platform {

namespace fs = std::filesystem;

enum class ArchiveFormat : unsigned char { zip, tar_gzip };
enum class ArchiveEntryType : unsigned char { regular, directory, other };

struct ArchiveEntry {
  std::string path;  // as stored
  ArchiveEntryType type = ArchiveEntryType::other;
};

// The current entry's bytes. `read` fills as much of `buffer` as it can and returns 0 at the entry's end;
// throws `Error` with the reader's text on a damaged entry.
class ArchiveEntryData {
public:
  virtual size_t read(std::span<char> buffer) = 0;

protected:
  ~ArchiveEntryData() = default;
};

// Calls `visit` for each entry in archive order; bytes the visitor does not read are skipped. Throws `Error`
// "read zip {path}" (or "read tar.gz {path}") over the reader's text when the file is no such archive, and
// the reader's text when an entry cannot be read; entries visited before stay visited.
void for_each_archive_entry(const fs::path& archive, ArchiveFormat format,
                            const std::function<void(const ArchiveEntry&, ArchiveEntryData&)>& visit);

}  // namespace zarn::platform
