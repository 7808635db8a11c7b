#pragma once
// How the downloads show an HTTP status: its number, a blank and its standard reason phrase. Any thread.

#include <string>

namespace zarn::progress {

// "404 Not Found"; "599 <unknown status code>" for a status without a standard phrase.
std::string status_text(long status);

}  // namespace zarn::progress
