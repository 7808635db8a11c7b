#include "main/hooks/read_hint.hpp"

#include <fmt/core.h>
#include <nlohmann/json.hpp>

#include <exception>
#include <system_error>

#include "base/text.hpp"
#include "main/hooks/hint_markers.hpp"
#include "main/hooks/hook_support.hpp"
#include "main/hooks/skeleton_gate.hpp"
#include "utils/paths.hpp"
#include "utils/zarn_dir.hpp"

namespace zarn::main::hooks {
namespace {

// The context, in tokens, beyond which a skeleton no longer pays for the extra read it may cost.
constexpr uint64_t kReadContextScale = 100000;

bool is_partial_read(const Json& input) {
  return !payload_member(input, "offset").is_null() || !payload_member(input, "limit").is_null();
}

// The extension of the file's name, "txt" when it has none or it is not UTF-8.
std::string skeleton_extension(const fs::path& file) {
  std::string extension = file.filename().extension().string();
  if (extension.size() < 2 || !text::is_valid_utf8(extension)) return "txt";
  return extension.substr(1);
}

std::string skeleton_text(const SkeletonStandIn& stand_in) {
  return fmt::format(
      "// zarn: this is the SKELETON of {0} — {1} symbols, {2} of {3} lines.\n"
      "// Bodies are hidden. Each `@start-end` is the real line range in {0}.\n"
      "// To read one body: Read {0} with offset=<start>, limit=<end-start+1>\n\n{4}",
      stand_in.key_path, stand_in.symbols, stand_in.skeleton_lines, stand_in.file_lines, stand_in.body);
}

// Whoever may read the file may read its skeleton, and nobody else.
mode_t skeleton_mode(const fs::path& file) {
  std::error_code ec;
  const fs::perms perms = fs::status(file, ec).permissions();
  if (ec) return 0600;
  return static_cast<mode_t>(perms &
                             (fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                              fs::perms::group_write | fs::perms::others_read | fs::perms::others_write));
}

// `<root>/.zarn/read-hints/<hash>.<extension>`, shared by every session; none when it cannot be written or
// zarn keeps no files in `root`.
std::optional<fs::path> write_skeleton_file(const fs::path& root, const fs::path& file,
                                            const SkeletonStandIn& stand_in) {
  if (!utils::may_keep_zarn_files(root)) return std::nullopt;
  const fs::path folder = hint_folder(root, HintFolder::Read);
  const std::string name = fnv1a_name_hash(stand_in.key_path) + "." + skeleton_extension(file);
  try {
    utils::open_zarn_dir(root, platform::Create::yes, folder.filename())
        .write_atomic(name, skeleton_text(stand_in), skeleton_mode(file));
  } catch (const std::exception&) {
    return std::nullopt;
  }
  return folder / name;
}

}  // namespace

std::optional<Json> read_hint_input(const Json& payload, const fs::path& root, const Environment& env) {
  if (payload_text(payload, "tool_name") != "Read") return std::nullopt;
  const Json& input = payload_member(payload, "tool_input");
  if (is_partial_read(input)) return std::nullopt;
  const std::string file_path = payload_text(input, "file_path");
  if (file_path.empty()) return std::nullopt;

  const fs::path file = fs::path(file_path).is_absolute() ? fs::path(file_path) : root / file_path;
  const std::string session = payload_text(payload, "session_id");
  const auto stand_in = qualifying_skeleton(root, file, file_path, session);
  // The transcript is read last: it is the one check whose cost grows with the session.
  if (!stand_in || context_gate_exceeded(payload, kReadContextScale, env)) return std::nullopt;

  const auto skeleton_file = write_skeleton_file(root, file, *stand_in);
  if (!skeleton_file) return std::nullopt;
  if (!session.empty())
    write_hint_marker(root, hint_marker(root, HintFolder::Read, session, stand_in->key_path));
  return Json{{"file_path", skeleton_file->string()}};
}

int read_hint(std::string_view protocol, const Environment& env) {
  try {
    const auto payload = read_hook_payload();
    if (!payload) return 0;
    if (auto input = read_hint_input(*payload, hook_repo_root(), env))
      pretool_hook_response(protocol, *input);
  } catch (const std::exception&) {
  }
  return 0;
}

}  // namespace zarn::main::hooks
