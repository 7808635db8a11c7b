#include "verify/changed_sources.hpp"

#include <fmt/core.h>

#include <algorithm>
#include <array>
#include <map>

#include "base/error.hpp"
#include "base/text.hpp"
#include "parser/code_mask.hpp"
#include "parser/language.hpp"
#include "parser/parse.hpp"
#include "platform/fs.hpp"
#include "verify/head_versions.hpp"
#include "verify/name_uses.hpp"

namespace zarn::verify {
namespace {

using parser::Language;

constexpr size_t kMinRemovedSymbol = 4;

// Their grammars report errors in code that compiles, so an error node there proves nothing.
constexpr std::array kLenientGrammars = {Language::C,      Language::Cpp, Language::ObjC, Language::Groovy,
                                         Language::Kotlin, Language::Css, Language::Sql,  Language::OCaml};

bool trusts_error_nodes(std::string_view path) {
  const auto language = parser::detect_language(path);
  return language &&
         std::find(kLenientGrammars.begin(), kLenientGrammars.end(), *language) == kLenientGrammars.end();
}

std::set<std::string> names_of(const parser::ParseResult& result) {
  std::set<std::string> names;
  for (const db::Node& node : result.nodes) names.insert(node.name);
  return names;
}

// What a name's definitions say, to tell one that changed: each node's type, signature and body.
using Definitions = std::map<std::string, std::multiset<std::string>>;

Definitions definitions_of(const parser::ParseResult& result) {
  Definitions definitions;
  for (const db::Node& node : result.nodes) {
    definitions[node.name].insert(node.type + '\0' + node.signature.value_or("") + '\0' +
                                  node.raw_body.value_or(""));
  }
  return definitions;
}

std::set<std::string> changed_between(const Definitions& before, const Definitions& after) {
  std::set<std::string> changed;
  for (const auto& [name, defs] : before) {
    const auto now = after.find(name);
    if (now == after.end() || now->second != defs) changed.insert(name);
  }
  for (const auto& [name, defs] : after) {
    if (!before.contains(name)) changed.insert(name);
  }
  return changed;
}

struct HeadParse {
  Definitions definitions;
  bool has_error = false;
};

std::optional<HeadParse> parse_head(const fs::path& root, const std::string& path, const HeadVersions& head) {
  const auto committed = head.find(path);
  if (committed == head.end()) return std::nullopt;
  try {
    const parser::ParseResult result = parser::parse_source(committed->second, root / path, root);
    return HeadParse{definitions_of(result), result.first_error_line.has_value()};
  } catch (const Error&) {
    return HeadParse{{}, true};
  }
}

}  // namespace

std::vector<ChangedSource> read_changed_sources(const fs::path& root, const std::vector<std::string>& paths,
                                                const ChangedFiles& changes,
                                                std::vector<ParseErrorEntry>& parse_errors) {
  std::vector<std::string> tracked;
  for (const std::string& path : paths) {
    if (!changes.untracked.contains(path)) tracked.push_back(path);
  }
  const HeadVersions head = read_head_versions(root, tracked);
  std::vector<ChangedSource> sources;
  for (const std::string& path : paths) {
    ChangedSource& source = sources.emplace_back(ChangedSource{.path = path});
    const std::optional<HeadParse> at_head = parse_head(root, path, head);
    if (at_head) {
      for (const auto& [name, defs] : at_head->definitions) source.head_names.insert(name);
    }
    if (!platform::file_info(root / path)) {
      // Gone: every name it defined is gone with it.
      source.gone = true;
      source.current_names.emplace();
      source.masked.emplace();
      source.at_head = at_head.has_value();
      source.changed_names = source.head_names;
      continue;
    }
    try {
      const parser::ParseResult result = parser::parse_file(root / path, root);
      const bool new_error = result.first_error_line && (!at_head || !at_head->has_error);
      if (new_error && trusts_error_nodes(path)) {
        parse_errors.push_back({path, fmt::format("syntax error at line {}", *result.first_error_line)});
      } else {
        source.current_names = names_of(result);
        if (at_head && !at_head->has_error) {
          source.at_head = true;
          source.changed_names = changed_between(at_head->definitions, definitions_of(result));
        }
      }
    } catch (const Error& e) {
      parse_errors.push_back({path, e.message()});
    }
  }
  return sources;
}

std::string_view masked_code(const fs::path& root, ChangedSource& source) {
  if (!source.masked) {
    source.masked.emplace();
    try {
      if (auto bytes = platform::read_file(root / source.path)) {
        const auto language = parser::detect_language(source.path);
        source.masked = parser::code_mask::mask_comments_and_strings(
            *bytes, language ? parser::language_name(*language) : std::string_view());
      }
    } catch (const Error&) {
      // unreadable now: it names nothing
    }
  }
  return *source.masked;
}

bool still_defines(const fs::path& root, ChangedSource& source, std::string_view name) {
  const std::string_view code = masked_code(root, source);
  const std::vector<size_t> offsets = identifier_offsets(code, name);
  return std::any_of(offsets.begin(), offsets.end(),
                     [&](size_t at) { return is_defined_at(code, at, name.size()); });
}

std::set<std::string> removed_names(const ChangedSource& source) {
  std::set<std::string> removed;
  if (!source.current_names) return removed;
  std::set_difference(source.head_names.begin(), source.head_names.end(), source.current_names->begin(),
                      source.current_names->end(), std::inserter(removed, removed.end()));
  return removed;
}

RemovedSymbols removed_symbols(const std::vector<ChangedSource>& sources) {
  std::vector<const ChangedSource*> by_path;
  for (const ChangedSource& source : sources) by_path.push_back(&source);
  std::sort(by_path.begin(), by_path.end(), [](auto* a, auto* b) { return a->path < b->path; });
  RemovedSymbols removed;
  for (const ChangedSource* source : by_path) {
    for (const std::string& name : removed_names(*source)) {
      if (name.size() >= kMinRemovedSymbol) removed.emplace(name, source->path);
    }
  }
  return removed;
}

}  // namespace zarn::verify
