// The user's accepted workspace members: `{"accepted": {"<workspace file>": ["<member folder>", ...]}}`.

#include "config/member_trust.hpp"

#include <mutex>

#include "base/error.hpp"
#include "base/json.hpp"
#include "base/log.hpp"
#include "base/text.hpp"
#include "platform/atomic_file.hpp"
#include "utils/path_components.hpp"
#include "utils/paths.hpp"
#include "utils/read_file.hpp"

namespace zarn::config {
namespace {

constexpr std::string_view kLogTarget = "zarn_core_lib::config::member_trust";
constexpr std::string_view kFileName = "trusted_members.json";
constexpr std::string_view kAccepted = "accepted";
constexpr mode_t kFileMode = 0600;

std::optional<std::string> key_of(const fs::path& path) {
  std::string text = utils::canonical_or_self(path).native();
  if (!text::is_valid_utf8(text)) return std::nullopt;
  return text;
}

std::string key_or_throw(const fs::path& path) {
  std::optional<std::string> key = key_of(path);
  if (!key) throw Error::format("{} is not a UTF-8 path", text::to_valid_utf8(path.native()));
  return *key;
}

std::map<std::string, std::set<std::string>> parse(const Json& json) {
  std::map<std::string, std::set<std::string>> accepted;
  const auto outer = json.find(kAccepted);
  if (!json.is_object() || outer == json.end() || !outer->is_object()) throw Error("no `accepted` object");
  for (const auto& [workspace, members] : outer->items()) {
    if (!members.is_array()) throw Error::format("the members of {} are not a list", workspace);
    for (const Json& member : members) {
      if (!member.is_string()) throw Error::format("a member of {} is not a path", workspace);
      accepted[workspace].insert(member.get<std::string>());
    }
  }
  return accepted;
}

}  // namespace

std::optional<fs::path> MemberTrust::user_file() {
  std::optional<fs::path> home = utils::home_dir();
  if (!home) return std::nullopt;
  return *home / ".zarn" / kFileName;
}

MemberTrust MemberTrust::load(const fs::path& file) {
  MemberTrust trust;
  if (!utils::path_exists(file) && !fs::is_symlink(file)) return trust;
  try {
    trust.accepted_ = parse(json::parse(utils::read_utf8_file(file)));
  } catch (const Error& e) {
    throw Error(e.message()).context(fmt::format("Cannot read accepted workspace members {}", file.native()));
  }
  return trust;
}

MemberTrust MemberTrust::of_user() {
  const std::optional<fs::path> file = user_file();
  if (!file) return {};
  try {
    return load(*file);
  } catch (const Error& e) {
    static std::once_flag reported;
    std::call_once(reported, [&] {
      log::warn(kLogTarget, "{} — no workspace member outside its root is attached until it is mended",
                e.report());
    });
    return {};
  }
}

bool MemberTrust::accepts(const fs::path& workspace_file, const fs::path& member) const {
  const std::optional<std::string> workspace = key_of(workspace_file);
  const std::optional<std::string> folder = key_of(member);
  if (!workspace || !folder) return false;
  const auto it = accepted_.find(*workspace);
  return it != accepted_.end() && it->second.contains(*folder);
}

void MemberTrust::accept(const fs::path& workspace_file, const fs::path& member) {
  accepted_[key_or_throw(workspace_file)].insert(key_or_throw(member));
}

bool MemberTrust::revoke(const fs::path& workspace_file, const fs::path& member) {
  const std::optional<std::string> workspace = key_of(workspace_file);
  const std::optional<std::string> folder = key_of(member);
  if (!workspace || !folder) return false;
  const auto it = accepted_.find(*workspace);
  if (it == accepted_.end() || it->second.erase(*folder) == 0) return false;
  if (it->second.empty()) accepted_.erase(it);
  return true;
}

void MemberTrust::save(const fs::path& file) const {
  Json accepted = Json::object();
  for (const auto& [workspace, members] : accepted_) accepted[workspace] = members;
  std::error_code ec;
  fs::create_directories(file.parent_path(), ec);
  if (ec) throw Error(ec.message()).context(fmt::format("Cannot create {}", file.parent_path().native()));
  platform::write_file_atomic(file, json::pretty(Json{{kAccepted, accepted}}) + "\n", kFileMode);
}

}  // namespace zarn::config
