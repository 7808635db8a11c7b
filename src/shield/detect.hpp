#pragma once
// Finds secrets and personal data in one piece of text (a comment, a string literal, a docstring, a JSON
// text) by twelve fixed rules, each with its own shape test and, where the data carries one, its checksum.
// Knows no key names: those belong to the masking. Keeps no state and never fails; any thread may call it.

#include <string_view>
#include <vector>

#include "shield/finding.hpp"

namespace zarn::shield {

// Findings grouped by rule in the order of `FindingKind`, each rule's in text order (the GitHub rule's prefix
// by prefix). Neither sorted across rules nor de-duplicated: ranges of different rules may overlap.
// `skip_entropy` leaves out the high-entropy rule, which would flag ordinary words in prose.
std::vector<RawFinding> detect_secrets(std::string_view text, bool skip_entropy);

}  // namespace zarn::shield
