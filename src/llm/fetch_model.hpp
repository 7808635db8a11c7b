#pragma once
// The model file of a catalogue entry in the per-user models folder, and what the model hub says about its
// repository. Used by `setup-llm` on its own thread; calls block while they download.

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace zarn::prose_compress::llm::loader {

namespace fs = std::filesystem;

inline constexpr const char* kModelHubSetting = "ZARN_MODEL_HUB_URL";

struct ModelSpec {
  std::string_view name;  // also its folder, blanks as "_"
  std::string_view repo;  // "organisation/repository" on the hub
  std::string_view file;
  uint64_t size_mb = 0;  // MiB
};

inline constexpr ModelSpec kBuiltinModel{.name = "zarn-tessal-v1",
                                         .repo = "zarn-ai/zarn-tessal-v1-GGUF",
                                         .file = "zarn-tessal-v1-Q4_K_M.gguf",
                                         .size_mb = 3269};

struct RepoInfo {
  std::string sha;                            // the repository's current commit
  std::map<std::string, std::string> sha256;  // file name to the digest the hub publishes for it
};

// `GET {hub}/api/models/{repo}`. Throws `Error`: no hub configured, no answer, or no commit in it.
RepoInfo repo_info(std::string_view repo);

struct FetchOptions {
  bool replace = false;               // download even when a complete file is there
  std::optional<std::string> sha256;  // check a downloaded file against this digest
};

struct FetchedModel {
  fs::path path;
  bool downloaded = false;  // false: a complete file was already there
};

// The model file, downloaded from `{hub}/{repo}/resolve/main/{file}` unless a file of at least 95% of the
// catalogue size is already there. Throws `Error` with the failing step; a short or mismatching download
// is deleted first.
FetchedModel fetch_model(const ModelSpec& spec, const FetchOptions& options = {});

// At least this many bytes make a present file complete.
uint64_t completeness_threshold(uint64_t size_mb);

}  // namespace zarn::prose_compress::llm::loader
