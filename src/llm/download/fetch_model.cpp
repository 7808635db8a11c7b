#include "llm/fetch_model.hpp"

#include <fmt/core.h>

#include <algorithm>
#include <system_error>

#include "base/error.hpp"
#include "base/log.hpp"
#include "config/llm_config.hpp"
#include "llm/download.hpp"

namespace zarn::prose_compress::llm::loader {
namespace {

constexpr std::string_view kLogTarget = "zarn_core_lib::prose_compress::llm::loader";
// 95% of a MiB: a present file this close to the catalogue size is taken as complete.
constexpr uint64_t kThresholdBytesPerMb = 99614720;

void remove_quietly(const fs::path& path) {
  std::error_code ignored;
  fs::remove(path, ignored);
}

fs::path model_folder(const ModelSpec& spec) {
  const std::optional<fs::path> models = config::models_dir();
  if (!models) throw Error("cannot resolve user data directory for models");
  std::string folder(spec.name);
  std::replace(folder.begin(), folder.end(), ' ', '_');
  return *models / folder;
}

// A file that is already complete; an incomplete one is deleted. One to be replaced stays until its
// successor has arrived whole.
bool reusable(const fs::path& file, const ModelSpec& spec, const FetchOptions& options) {
  std::error_code ec;
  if (options.replace || !fs::exists(file, ec)) return false;
  const uintmax_t size = fs::file_size(file, ec);
  if (ec || size >= completeness_threshold(spec.size_mb)) return true;
  log::warn(kLogTarget, "model file at {} is incomplete (truncated download) — re-downloading",
            file.native());
  remove_quietly(file);
  return false;
}

void check_download(const fs::path& file, uint64_t declared, const FetchOptions& options) {
  std::error_code ec;
  if (!fs::exists(file, ec)) throw Error::format("the download left no file at {}", file.native());
  if (declared > 0) {
    const uintmax_t size = fs::file_size(file, ec);
    const uint64_t have = ec ? 0 : size;
    if (have < declared) {
      remove_quietly(file);
      throw Error::format(
          "downloaded model is incomplete ({} bytes of the {} the server declared) — the transfer was "
          "interrupted. The partial file has been removed; run the setup again.",
          have, declared);
    }
  }
  if (options.sha256) {
    const std::string actual = progress::sha256_hex(file);
    if (actual != *options.sha256) {
      remove_quietly(file);
      throw Error::format(
          "downloaded model does not match the hub's digest (sha256 {}, expected {}); it has "
          "been removed",
          actual, *options.sha256);
    }
  }
}

}  // namespace

uint64_t completeness_threshold(uint64_t size_mb) {
  return size_mb * kThresholdBytesPerMb / 100;
}

FetchedModel fetch_model(const ModelSpec& spec, const FetchOptions& options) {
  const fs::path folder = model_folder(spec);
  std::error_code ec;
  fs::create_directories(folder, ec);
  if (ec) throw Error(ec.message()).context(fmt::format("create_dir_all {}", folder.native()));
  const fs::path file = folder / spec.file;
  if (reusable(file, spec, options)) return {.path = file, .downloaded = false};

  // Unset, the setting's own message is the one the user sees.
  const std::string url =
      fmt::format("{}/{}/resolve/main/{}", progress::service_address(kModelHubSetting), spec.repo, spec.file);
  const uint64_t total = with_context(fmt::format("downloading {} from {}", spec.name, url), [&] {
    return progress::download_resumable(url, file, "model", fmt::format("Downloading {}", spec.name));
  });
  check_download(file, total, options);
  return {.path = file, .downloaded = true};
}

}  // namespace zarn::prose_compress::llm::loader
