#include "mcp/log_query/log_query.hpp"

#include <algorithm>
#include <array>

#include "base/text.hpp"

namespace zarn::mcp::log_query {
namespace {

constexpr std::array<std::string_view, 11> kSourceExtensions = {".ts", ".tsx",  ".js", ".py",  ".cs", ".go",
                                                                ".rs", ".java", ".rb", ".cpp", ".c"};
// What follows a path that a location comes after.
constexpr std::array<std::string_view, 3> kLocationStarts = {":", "\":", ", line"};

// Shorter runs of hexadecimal digits may well be names (ABC, DEAD); longer ones are hashes and addresses.
constexpr size_t kMinHexRun = 6;
constexpr size_t kMinIdentifierBytes = 3;

bool looks_like_identifier(std::string_view token) {
  for (size_t pos = 0; pos < token.size();) {
    const char32_t c = text::decode(token, pos);
    if (c == '_' || text::is_uppercase(c)) return true;
  }
  return false;
}

bool is_hex_run(std::string_view token) {
  return token.size() >= kMinHexRun && std::all_of(token.begin(), token.end(), [](char c) {
           return text::is_ascii_digit(static_cast<unsigned char>(c)) ||
                  (text::ascii_lower(c) >= 'a' && text::ascii_lower(c) <= 'f');
         });
}

}  // namespace

bool has_file_location(std::string_view text) {
  for (std::string_view extension : kSourceExtensions) {
    const size_t found = text.find(extension);
    if (found == std::string_view::npos) continue;
    const std::string_view after = text.substr(found + extension.size());
    if (std::any_of(kLocationStarts.begin(), kLocationStarts.end(),
                    [after](std::string_view start) { return after.starts_with(start); })) {
      return true;
    }
  }
  return false;
}

void push_identifier_token(std::string& token, std::vector<std::string>& identifiers,
                           std::unordered_set<std::string>& seen) {
  if (looks_like_identifier(token) && !is_hex_run(token) && token.size() >= kMinIdentifierBytes &&
      seen.insert(token).second) {
    identifiers.push_back(token);
  }
  token.clear();
}

}  // namespace zarn::mcp::log_query
