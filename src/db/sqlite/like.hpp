#pragma once
// The pattern of a LIKE ... ESCAPE '\' test that asks whether a text holds another as it stands: "%", "_"
// and the escape character itself lose their wildcard meaning. Any thread.

#include <string>
#include <string_view>

namespace zarn::db {

// "%text%", each "%", "_" and "\" of `text` escaped.
std::string like_contains(std::string_view text);

}  // namespace zarn::db
