#include "platform/dynamic_library.hpp"

#include <dlfcn.h>

#include <utility>

#include "base/error.hpp"

namespace zarn::platform {
namespace {

std::string loader_reason() {
  const char* reason = dlerror();
  return reason ? reason : "unknown reason";
}

}  // namespace

DynamicLibrary DynamicLibrary::open(const fs::path& path_or_name) {
  void* handle = dlopen(path_or_name.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) throw Error::format("cannot load {}: {}", path_or_name.string(), loader_reason());
  return DynamicLibrary(handle, path_or_name.string());
}

DynamicLibrary::DynamicLibrary(DynamicLibrary&& other) noexcept
    : handle_(std::exchange(other.handle_, nullptr)), name_(std::move(other.name_)) {}

DynamicLibrary& DynamicLibrary::operator=(DynamicLibrary&& other) noexcept {
  if (this != &other) {
    if (handle_) dlclose(handle_);
    handle_ = std::exchange(other.handle_, nullptr);
    name_ = std::move(other.name_);
  }
  return *this;
}

DynamicLibrary::~DynamicLibrary() {
  if (handle_) dlclose(handle_);
}

std::optional<void*> DynamicLibrary::symbol(const std::string& name) const {
  dlerror();
  void* address = dlsym(handle_, name.c_str());
  if (address == nullptr && dlerror() != nullptr) return std::nullopt;
  return address;
}

void* DynamicLibrary::required(const std::string& name) const {
  std::optional<void*> address = symbol(name);
  if (!address) throw Error::format("{} has no symbol {}", name_, name);
  return *address;
}

}  // namespace zarn::platform
