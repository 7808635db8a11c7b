#pragma once
// A shared library loaded at run time, for the heavy ones that only some commands use: nothing is loaded
// before a command asks. Unloaded when the object goes, so symbols must not outlive it. Any thread may look
// symbols up.

#include <filesystem>
#include <optional>
#include <string>
#include <utility>

namespace zarn::platform {

namespace fs = std::filesystem;

class DynamicLibrary {
public:
  // A path, or a name the loader searches for ("libcurl.so.4"). Throws with the loader's reason.
  static DynamicLibrary open(const fs::path& path_or_name);
  DynamicLibrary(DynamicLibrary&& other) noexcept;
  DynamicLibrary& operator=(DynamicLibrary&& other) noexcept;
  ~DynamicLibrary();

  // None when the library has no such symbol.
  std::optional<void*> symbol(const std::string& name) const;
  // Throws when missing.
  template <typename F>
  F* function(const std::string& name) const {
    return reinterpret_cast<F*>(required(name));
  }

private:
  explicit DynamicLibrary(void* handle, std::string name) : handle_(handle), name_(std::move(name)) {}
  void* required(const std::string& name) const;

  void* handle_ = nullptr;
  std::string name_;
};

}  // namespace zarn::platform
