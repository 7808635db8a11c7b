#pragma once
// How an HTTP status is shown to a person: its number, a blank and its standard reason phrase. Any thread.

#include <string>

namespace zarn::platform {

// "404 Not Found"; "599 <unknown status code>" for a status without a standard phrase.
std::string http_status_line(long status);

}  // namespace zarn::platform
