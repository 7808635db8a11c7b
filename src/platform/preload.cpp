#include "platform/preload.hpp"

#include <dlfcn.h>

#include "base/error.hpp"

namespace zarn::platform {

void preload_library(const std::filesystem::path& path) {
  if (dlopen(path.c_str(), RTLD_NOW | RTLD_GLOBAL) == nullptr) {
    const char* reason = dlerror();
    throw Error(reason ? reason : "unknown reason");
  }
}

}  // namespace zarn::platform
