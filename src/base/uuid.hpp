#pragma once
// Random identifiers: UUID version 4 in the 36-character hyphenated lower-case form. Any thread; each
// thread draws from its own generator, seeded once from the system's random source.

#include <string>

namespace zarn {

std::string new_uuid_v4();

}  // namespace zarn
