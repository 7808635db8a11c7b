#pragma once
// Which log events pass: a list of directives, each a level for every target ("warn") or for the targets
// that begin with a given one ("zarn_core_lib::indexer=debug"; a bare target lets every level through).
// The most specific directive that matches decides; an event that none matches does not pass.
// Immutable once built; any thread may ask.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/log.hpp"

namespace zarn::main::logging {

struct Directive {
  std::string target;  // empty: every target
  uint8_t level = 0;   // 0 is "off", then as `log::Level`
};

// Throws `Error` with the reason ("invalid filter directive", or one that lists the level words).
Directive parse_directive(std::string_view piece);

class Filter {
public:
  Filter() = default;
  explicit Filter(std::vector<Directive> directives) : directives_(std::move(directives)) {}

  // Comma-separated directives, empty pieces skipped; empty when any directive fails.
  static std::optional<Filter> parse_strict(std::string_view text);
  // The directives that parse; each that does not adds "ignoring `{piece}`: {reason}" to `warnings`, and a
  // bare word that is no level and that no target of ours begins with (a misspelt level) a warning too.
  static Filter parse_lenient(std::string_view text, std::vector<std::string>& warnings);

  bool allows(log::Level level, std::string_view target) const;

private:
  std::vector<Directive> directives_;
};

}  // namespace zarn::main::logging
