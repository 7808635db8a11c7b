#pragma once
// Names the calling thread for debuggers and `top -H`. The system keeps at most 15 bytes; a longer name is
// cut back to a character boundary. Any thread may name itself; failures are ignored.

#include <cstddef>
#include <string_view>

namespace zarn::platform {

inline constexpr size_t kMaxThreadNameBytes = 15;

void set_current_thread_name(std::string_view name);

}  // namespace zarn::platform
