#include "llm/loader/llama_library.hpp"

#include <memory>
#include <mutex>
#include <type_traits>
#include <vector>

#include "base/error.hpp"
#include "base/text.hpp"
#include "llm/loader/runtime_files.hpp"
#include "platform/user.hpp"

namespace zarn::prose_compress::llm::loader {
namespace {

std::unique_ptr<LlamaLibrary> open_library(const fs::path& folder) {
  std::vector<std::string> reasons;
  for (const char* name : kLlamaLibraryNames) {
    fs::path path = folder / name;
    if (!fs::exists(path)) continue;
    try {
      auto loaded =
          std::unique_ptr<LlamaLibrary>(new LlamaLibrary{path, platform::DynamicLibrary::open(path)});
#define ZARN_LLAMA_LOOKUP(name) \
  loaded->name = loaded->library.function<std::remove_pointer_t<decltype(&::name)>>(#name);
      ZARN_LLAMA_FUNCTIONS(ZARN_LLAMA_LOOKUP)
#undef ZARN_LLAMA_LOOKUP
      return loaded;
    } catch (const Error& e) {
      reasons.push_back(e.message());
    }
  }
  if (reasons.empty()) {
    throw Error::format("model library not found in {} (looked for {} and {})", folder.string(),
                        kLlamaLibraryNames[0], kLlamaLibraryNames[1]);
  }
  throw Error(text::join(reasons, "; "));
}

}  // namespace

std::optional<fs::path> program_dir() {
  std::optional<fs::path> exe = platform::current_executable();
  if (!exe || !exe->has_parent_path()) return std::nullopt;
  return exe->parent_path();
}

const LlamaLibrary& llama_library() {
  static std::mutex mutex;
  // Never freed: registered back ends and forwarded log callbacks live in it until the process ends.
  static LlamaLibrary* loaded = nullptr;
  std::lock_guard lock(mutex);
  if (loaded == nullptr) {
    std::optional<fs::path> folder = program_dir();
    if (!folder) throw Error("model library: the program's folder is unknown");
    loaded = open_library(*folder).release();
  }
  return *loaded;
}

bool find_runtime_library_name(std::string_view file_name) {
  return file_name.find("ggml") != std::string_view::npos ||
         file_name.find("llama") != std::string_view::npos || file_name.ends_with("metallib");
}

}  // namespace zarn::prose_compress::llm::loader
