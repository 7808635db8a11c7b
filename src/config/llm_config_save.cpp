// Writing `config.toml`: the `[llm]` table replaced, everything else kept, the file replaced atomically.

#include <sys/stat.h>

#include <sstream>

#include "base/error.hpp"
#include "config/internal/llm_fields.hpp"
#include "config/internal/toml_values.hpp"
#include "config/llm_config.hpp"
#include "platform/atomic_file.hpp"
#include "utils/path_components.hpp"
#include "utils/read_file.hpp"

namespace zarn::config {
namespace {

// It may hold an API key.
constexpr mode_t kPrivateMode = 0600;

}  // namespace

void save_llm_config(const LlmConfig& config) {
  std::optional<fs::path> path = llm_config_path();
  if (!path) throw Error("cannot resolve home directory for config.toml");
  std::error_code ec;
  fs::create_directories(path->parent_path(), ec);
  if (ec) throw Error::format("cannot create {}: {}", path->parent_path().native(), ec.message());

  toml::table document;
  if (utils::path_exists(*path)) {
    std::string old = utils::read_utf8_file(*path);
    try {
      internal::parse_llm_config(old, *path);
      document = internal::parse_toml(old, *path);
    } catch (const Error&) {
      // It did not load, so this save would lose what it holds: keep a copy beside it first.
      platform::write_file_atomic(fs::path(path->native() + ".bak"), old, kPrivateMode);
      try {
        document = internal::parse_toml(old, *path);  // still TOML: only its `[llm]` table is replaced
      } catch (const Error&) {
      }
    }
  }
  document.insert_or_assign("llm", internal::llm_table(config));
  std::ostringstream out;
  out << toml::toml_formatter(document) << '\n';
  platform::write_file_atomic(*path, out.str(), kPrivateMode);
}

}  // namespace zarn::config
