#include "git/merge_driver.hpp"

#include <system_error>

#include "base/error.hpp"
#include "base/json.hpp"
#include "base/log.hpp"
#include "base/rfc3339.hpp"
#include "base/text.hpp"
#include "platform/atomic_file.hpp"
#include "platform/fs.hpp"

namespace zarn::git::merge_driver {
namespace {

constexpr std::string_view kLogTarget = "zarn_core_lib::git::merge_driver";
constexpr std::string_view kMarkerName = ".zarn_merge_needed";
constexpr mode_t kMarkerMode = 0644;

std::string shown(const fs::path& path) {
  return text::to_valid_utf8(path.native());
}

std::optional<int64_t> parse_timestamp(std::string_view manifest) {
  const std::optional<Json> json = json::try_parse(manifest, {.reject_duplicate_keys = false});
  if (!json || !json->is_object()) return std::nullopt;
  const auto field = json->find("indexed_at_timestamp");
  if (field == json->end() || !field->is_string()) return std::nullopt;
  return time::parse_rfc3339_seconds(field->get_ref<const std::string&>());
}

void copy_over(const fs::path& from, const fs::path& to) {
  std::error_code ec;
  fs::copy_file(from, to, fs::copy_options::overwrite_existing, ec);
  if (ec) throw Error(ec.message()).context("Cannot copy theirs DB to ours");
}

}  // namespace

int64_t read_manifest_timestamp(const fs::path& db_path) {
  if (!db_path.has_filename()) return 0;
  const fs::path manifest = db_path.parent_path() / "manifest.json";
  std::string text;
  try {
    std::optional<std::string> read = platform::read_file(manifest);
    if (!read) return 0;
    text = std::move(*read);
  } catch (const Error&) {
    // Unreadable counts as empty, which no parse accepts.
  }
  if (std::optional<int64_t> seconds = parse_timestamp(text)) return *seconds;
  log::warn(kLogTarget, "Cannot read timestamp from manifest {}", shown(manifest));
  return 0;
}

void run(const fs::path& base, const fs::path& ours, const fs::path& theirs) {
  log::info(kLogTarget, "Running zarn merge driver");
  log::info(kLogTarget, "  base:   {}", shown(base));
  log::info(kLogTarget, "  ours:   {}", shown(ours));
  log::info(kLogTarget, "  theirs: {}", shown(theirs));
  const int64_t ours_time = read_manifest_timestamp(ours);
  const int64_t theirs_time = read_manifest_timestamp(theirs);
  log::info(kLogTarget, "  ours timestamp:   {}", ours_time);
  log::info(kLogTarget, "  theirs timestamp: {}", theirs_time);
  if (theirs_time > ours_time) {
    copy_over(theirs, ours);
    log::info(kLogTarget, "Using 'theirs' as base (more recent)");
  } else {
    log::info(kLogTarget, "Using 'ours' as base (more recent or equal)");
  }
  try {
    platform::write_file_atomic(ours.parent_path() / kMarkerName, "1", kMarkerMode);
  } catch (const Error&) {
    // The marker is a hint for a later re-index; the merge itself is done.
  }
  log::info(kLogTarget, "Merge driver complete — daemon will re-index changed files");
}

}  // namespace zarn::git::merge_driver
