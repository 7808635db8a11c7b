#pragma once
// The resumable download of the large files that `setup-llm` installs: the model, the GPU plug-in and the
// GPU runtime. Bytes received so far stay in "<name>.part" beside the destination, with the server's entity
// tag in "<name>.part.etag", so that an interrupted transfer goes on from where it stopped, within one call
// (up to four attempts) and across calls. Progress goes to standard output as "##zarn-progress##" lines for
// whatever drives the command. One call per destination at a time; calls block their thread.

#include <array>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace zarn::progress {

namespace fs = std::filesystem;

inline constexpr uint32_t kMaxAttempts = 4;

struct DownloadTiming {
  // The wait before the second, third and fourth attempt.
  std::array<std::chrono::milliseconds, 3> backoff{std::chrono::seconds(2), std::chrono::seconds(5),
                                                   std::chrono::seconds(15)};
  std::chrono::seconds connect_timeout{30};
  std::chrono::seconds stall_timeout{60};
};

// Returns the size the server announced (0 when none did). The file is at `destination` only after success.
// Throws `Error` whose outermost text names the failing step; after retries are used up it says so and
// keeps the partial file.
uint64_t download_resumable(const std::string& url, const fs::path& destination, std::string_view step,
                            std::string_view label, const DownloadTiming& timing = {});

// One progress line: the marker, then {"step","percent","bytes_done","bytes_total","message"} on one line.
// Double quotes in `message` become single quotes; nothing else is escaped.
void emit_progress(std::string_view step, uint32_t percent, uint64_t bytes_done, uint64_t bytes_total,
                   std::string_view message);

// "{} MB" up to and including 1 GiB (rounded down), else "{:.1} GB".
std::string format_size(uint64_t bytes);

// The total of a Content-Range value ("bytes 0-99/1000" gives 1000); none for "*" or anything not a number.
std::optional<uint64_t> content_range_total(std::string_view value);

// The side files of a destination: its extension replaced by "part" and by "part.etag".
fs::path partial_path(const fs::path& destination);
fs::path tag_path(const fs::path& destination);

}  // namespace zarn::progress

namespace zarn::progress {

// The address of an outside service from its setting, without a trailing "/". Throws `Error` naming the
// setting when it is unset and there is no `fallback`, or when it is not an http or https address.
std::string service_address(const char* setting, std::string_view fallback = {});

// The file's SHA-256 in lower-case hex.
std::string sha256_hex(const fs::path& path);

}  // namespace zarn::progress
