#pragma once
// Random identifiers: UUID version 4 in its text form. Any thread may call it.

#include <string>

namespace zarn::uuid {

// "xxxxxxxx-xxxx-4xxx-yxxx-xxxxxxxxxxxx", lower-case hex, from the system's random source; a source that
// fails ends the process ("could not retrieve random bytes for uuid: ...").
std::string v4();

}  // namespace zarn::uuid
