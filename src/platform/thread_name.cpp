#include "platform/thread_name.hpp"

#include <pthread.h>

#include <string>

#include "base/text.hpp"

namespace zarn::platform {

void set_current_thread_name(std::string_view name) {
  std::string cut(text::truncate_bytes(name, kMaxThreadNameBytes));
  pthread_setname_np(pthread_self(), cut.c_str());
}

}  // namespace zarn::platform
