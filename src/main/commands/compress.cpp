#include "main/commands/compress.hpp"

#include <fmt/core.h>

#include <array>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string_view>
#include <system_error>

#include "base/error.hpp"
#include "base/text.hpp"
#include "config/llm_config.hpp"
#include "llm/backend/local_backend.hpp"
#include "llm/http_backend.hpp"
#include "llm/retry.hpp"
#include "prose_compress/detect.hpp"
#include "prose_compress/rules.hpp"
#include "prose_compress/validate.hpp"

namespace zarn::main::commands {
namespace {

namespace fs = std::filesystem;
namespace pc = prose_compress;

// Larger files are more likely generated or data than hand-written instructions.
constexpr uintmax_t kMaxFileBytes = 500000;
constexpr std::array<std::string_view, 4> kLevelNames = {"Off", "Lite", "Full", "Ultra"};
constexpr uint64_t kModelMaxTokens = 1024;

fs::path backup_path_for(const fs::path& path) {
  const std::string stem = path.stem().native();
  return path.parent_path() / ((text::is_valid_utf8(stem) ? stem : "file") + ".original.md");
}

std::string read_utf8(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream content;
  if (in) content << in.rdbuf();
  if (!in || in.bad()) throw Error::format("Cannot read {}", path.native());
  std::string text = std::move(content).str();
  if (!text::is_valid_utf8(text)) throw Error::format("{} is not valid UTF-8 text", path.native());
  return text;
}

Error write_error(std::string_view what, const fs::path& path) {
  return Error::format("Cannot {} {}: {}", what, path.native(),
                       std::error_code(errno, std::generic_category()).message());
}

// Creates the file with the permissions of `like`, and fails if it is already there, so that no backup is
// ever overwritten and a private file never gets a readable copy.
void write_new_file(const fs::path& path, std::string_view content, const fs::path& like) {
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "wbx"), std::fclose);
  if (!file) throw write_error("create", path);
  try {
    std::error_code ec;
    fs::permissions(path, fs::status(like, ec).permissions(), ec);
    if (ec) throw Error(ec.message()).context(fmt::format("Cannot set the permissions of {}", path.native()));
    if (std::fwrite(content.data(), 1, content.size(), file.get()) != content.size() ||
        std::fflush(file.get()) != 0)
      throw write_error("write", path);
    if (std::fclose(file.release()) != 0) throw write_error("write", path);
  } catch (...) {
    // A partial backup would block the next run while the file itself is still untouched.
    std::error_code ignored;
    fs::remove(path, ignored);
    throw;
  }
}

void overwrite_file(const fs::path& path, std::string_view content) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(content.data(), static_cast<std::streamsize>(content.size()));
  out.close();
  if (!out) throw Error::format("Cannot write {}", path.native());
}

std::string compress_by_rules(const std::string& text, pc::ProseLevel level) {
  return pc::rules::compress(text, {.preserve = {}, .protect_keyword_lines = true, .level = level});
}

// The endpoint when one is configured and answers, else the local model when one is configured; none when
// neither is. A local model that fails to load ends the command.
std::shared_ptr<pc::llm::LlmBackend> pick_backend(const config::LlmConfig& settings) {
  const std::string_view endpoint = text::trim(settings.endpoint);
  if (!endpoint.empty()) {
    try {
      auto backend =
          pc::llm::http_backend::connect(endpoint, settings.endpoint_model, settings.endpoint_api_key);
      fmt::print("  Engine: endpoint {} ({})\n", endpoint, backend->model());
      return backend;
    } catch (const Error& e) {
      fmt::print("  ⚠ endpoint unreachable ({}) — trying the local model.\n", e.message());
    }
  }
  if (settings.model_path.empty()) return nullptr;
  auto backend =
      pc::llm::backend::load_local_backend(settings.display_name, settings.model_path, settings.prefer_gpu);
  if (const auto& reason = backend->gpu_fallback()) {
    const std::string_view first_line = text::split(*reason, '\n').front();
    fmt::print("  ⚠ GPU not usable ({}) — compressing on CPU.\n",
               first_line.ends_with('\r') ? first_line.substr(0, first_line.size() - 1) : first_line);
  }
  return backend;
}

// The model is asked, and its answer kept only when it passes validation and beats the rules; the level
// applies to the rules alone.
std::string compress_text(const std::string& text, const std::string& path, pc::ProseLevel level,
                          bool use_llm) {
  const std::string_view level_name = kLevelNames[static_cast<size_t>(level)];
  if (!use_llm) {
    fmt::print("  Compressing {} (level: {})...\n", path, level_name);
    return compress_by_rules(text, level);
  }
  const config::LlmConfig settings = config::load_llm_config();
  if (!settings.is_usable()) {
    fmt::print("  ⚠ --llm requested but no model is installed. Run `zarn setup-llm` first.\n");
    fmt::print("    Falling back to rule-based compression.\n");
    return compress_by_rules(text, level);
  }
  fmt::print("  Compressing {} (level: {}, engine: {})...\n", path, level_name, settings.display_name);
  const std::shared_ptr<pc::llm::LlmBackend> backend = pick_backend(settings);
  if (!backend) {
    fmt::print("  ⚠ No reachable LLM engine — falling back to rule-based compression.\n");
    return compress_by_rules(text, level);
  }
  const pc::llm::GenerateOptions options{.stop = {},
                                         .timeout = std::chrono::milliseconds(settings.timeout_ms),
                                         .max_tokens = kModelMaxTokens,
                                         .temperature = 0.1F,
                                         .top_p = 0.9F};
  return pc::llm::retry::compress_with_retries(*backend, text, {}, options, pc::llm::retry::AskModel::Always);
}

}  // namespace

void compress(const std::string& file, const std::string& level_word, bool use_llm) {
  std::error_code ec;
  fs::path path = fs::canonical(file, ec);
  if (ec) path = file;
  const std::string shown = path.native();

  if (!fs::exists(path, ec)) throw Error::format("File not found: {}", shown);
  const uintmax_t size = fs::file_size(path, ec);
  if (ec) throw Error(ec.message()).context(fmt::format("Cannot read the size of {}", shown));
  if (size > kMaxFileBytes) throw Error::format("File too large to compress safely (max 500 KB): {}", shown);

  const pc::detect::ContentKind kind = pc::detect::is_prose_file(path);
  if (kind != pc::detect::ContentKind::NaturalLanguage) {
    fmt::print("  Skipping: {} is not natural language (detected: {}).\n", shown,
               pc::detect::kContentKindNames[static_cast<size_t>(kind)]);
    return;
  }

  const pc::ProseLevel level = pc::rules::parse_level(level_word);
  if (level == pc::ProseLevel::None) {
    fmt::print("  Level off: {} left as it is.\n", shown);
    return;
  }
  const fs::path backup = backup_path_for(path);
  if (fs::exists(fs::symlink_status(backup, ec)))
    throw Error::format("Backup already exists: {}\n  Remove or rename it before re-compressing.",
                        backup.native());

  const std::string original = read_utf8(path);
  const std::string compressed = compress_text(original, shown, level, use_llm);

  const pc::validate::ValidationResult check = pc::validate::validate(original, compressed, {});
  if (!check.valid) {
    fmt::print("  ❌ Validation failed:\n");
    for (const std::string& error : check.errors) fmt::print("     - {}\n", error);
    fmt::print("  Original file left untouched.\n");
    return;
  }
  for (const std::string& warning : check.warnings) fmt::print("  ⚠ {}\n", warning);
  if (compressed == original) {
    fmt::print("  ✓ Nothing to shorten: {} is unchanged, and no backup was written.\n", shown);
    return;
  }

  const size_t saved = original.size() > compressed.size() ? original.size() - compressed.size() : 0;
  const double percent =
      original.empty() ? 0.0 : static_cast<double>(saved) / static_cast<double>(original.size()) * 100.0;
  write_new_file(backup, original, path);
  overwrite_file(path, compressed);
  fmt::print("  ✓ Compressed: {} → {} bytes (-{:.1f}%)\n", original.size(), compressed.size(), percent);
  fmt::print("  ✓ Backup: {}\n", backup.native());
}

}  // namespace zarn::main::commands
