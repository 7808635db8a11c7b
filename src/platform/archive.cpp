#include "platform/archive.hpp"

#include <archive.h>
#include <archive_entry.h>
#include <fmt/core.h>

#include <memory>
#include <mutex>

#include "base/error.hpp"
#include "platform/dynamic_library.hpp"

namespace zarn::platform {
namespace {

constexpr const char* kLibraryName = "libarchive.so.13";
constexpr size_t kBlockBytes = 1 << 16;

struct Libarchive {
  DynamicLibrary library;
  decltype(&archive_read_new) read_new = nullptr;
  decltype(&archive_read_free) read_free = nullptr;
  decltype(&archive_read_support_format_zip) format_zip = nullptr;
  decltype(&archive_read_support_format_tar) format_tar = nullptr;
  decltype(&archive_read_support_filter_gzip) filter_gzip = nullptr;
  decltype(&archive_read_open_filename) open_filename = nullptr;
  decltype(&archive_read_next_header) next_header = nullptr;
  decltype(&archive_read_data) read_data = nullptr;
  decltype(&archive_error_string) error_string = nullptr;
  decltype(&archive_entry_pathname_utf8) pathname_utf8 = nullptr;
  decltype(&archive_entry_pathname) pathname = nullptr;
  decltype(&archive_entry_filetype) filetype = nullptr;
};

const Libarchive& libarchive() {
  static std::once_flag once;
  static std::unique_ptr<Libarchive> loaded;
  std::call_once(once, [] {
    auto a = std::make_unique<Libarchive>(Libarchive{.library = DynamicLibrary::open(kLibraryName)});
    const DynamicLibrary& lib = a->library;
    a->read_new = lib.function<archive*()>("archive_read_new");
    a->read_free = lib.function<int(archive*)>("archive_read_free");
    a->format_zip = lib.function<int(archive*)>("archive_read_support_format_zip");
    a->format_tar = lib.function<int(archive*)>("archive_read_support_format_tar");
    a->filter_gzip = lib.function<int(archive*)>("archive_read_support_filter_gzip");
    a->open_filename = lib.function<int(archive*, const char*, size_t)>("archive_read_open_filename");
    a->next_header = lib.function<int(archive*, archive_entry**)>("archive_read_next_header");
    a->read_data = lib.function<la_ssize_t(archive*, void*, size_t)>("archive_read_data");
    a->error_string = lib.function<const char*(archive*)>("archive_error_string");
    a->pathname_utf8 = lib.function<const char*(archive_entry*)>("archive_entry_pathname_utf8");
    a->pathname = lib.function<const char*(archive_entry*)>("archive_entry_pathname");
    a->filetype = lib.function<__LA_MODE_T(archive_entry*)>("archive_entry_filetype");
    loaded = std::move(a);
  });
  return *loaded;
}

std::string reader_error(const Libarchive& lib, archive* a, std::string_view fallback) {
  const char* text = lib.error_string(a);
  return text != nullptr ? std::string(text) : std::string(fallback);
}

class EntryData final : public ArchiveEntryData {
public:
  EntryData(const Libarchive& lib, archive* a) : lib_(lib), archive_(a) {}

  size_t read(std::span<char> buffer) override {
    while (true) {
      const la_ssize_t n = lib_.read_data(archive_, buffer.data(), buffer.size());
      if (n >= 0) return static_cast<size_t>(n);
      if (n == ARCHIVE_RETRY) continue;
      throw Error(reader_error(lib_, archive_, "damaged archive entry"));
    }
  }

private:
  const Libarchive& lib_;
  archive* archive_;
};

ArchiveEntryType entry_type(unsigned mode) {
  if (mode == AE_IFREG) return ArchiveEntryType::regular;
  if (mode == AE_IFDIR) return ArchiveEntryType::directory;
  return ArchiveEntryType::other;
}

}  // namespace

void for_each_archive_entry(const fs::path& path, ArchiveFormat format,
                            const std::function<void(const ArchiveEntry&, ArchiveEntryData&)>& visit) {
  const Libarchive& lib = libarchive();
  std::unique_ptr<archive, decltype(lib.read_free)> reader(lib.read_new(), lib.read_free);
  if (!reader) throw Error("libarchive could not start a reader");
  if (format == ArchiveFormat::zip) {
    lib.format_zip(reader.get());
  } else {
    lib.filter_gzip(reader.get());
    lib.format_tar(reader.get());
  }
  if (lib.open_filename(reader.get(), path.c_str(), kBlockBytes) != ARCHIVE_OK) {
    throw Error(reader_error(lib, reader.get(), "not a readable archive"))
        .context(fmt::format("read {} {}", format == ArchiveFormat::zip ? "zip" : "tar.gz", path.native()));
  }
  while (true) {
    archive_entry* entry = nullptr;
    const int status = lib.next_header(reader.get(), &entry);
    if (status == ARCHIVE_EOF) return;
    if (status == ARCHIVE_RETRY) continue;
    if (status < ARCHIVE_WARN) throw Error(reader_error(lib, reader.get(), "damaged archive"));
    const char* name = lib.pathname_utf8(entry);
    if (name == nullptr) name = lib.pathname(entry);
    ArchiveEntry described{.path = name != nullptr ? name : "", .type = entry_type(lib.filetype(entry))};
    EntryData data(lib, reader.get());
    visit(described, data);
  }
}

}  // namespace zarn::platform
