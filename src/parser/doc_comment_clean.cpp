#include "parser/doc_comment_clean.hpp"

#include <algorithm>
#include <array>

#include "base/text.hpp"
#include "parser/lines.hpp"
#include "shield/mask.hpp"

namespace zarn::parser {
namespace {

constexpr std::array<std::string_view, 3> kOpeners{"/**", "<#", "(**"};
constexpr std::array<std::string_view, 3> kClosers{"*/", "#>", "*)"};
constexpr std::array<std::string_view, 6> kHashMagicPrefixes{
    "frozen_string_literal:", "encoding:", "rubocop:", "shellcheck ", "-*-", "!"};
constexpr std::array<std::string_view, 25> kXmlDocTags{
    "c",          "br",         "see",         "code",        "para",      "list",      "item",
    "term",       "note",       "param",       "value",       "summary",   "returns",   "remarks",
    "seealso",    "example",    "include",     "paramref",    "typeparam", "exception", "inheritdoc",
    "permission", "listheader", "description", "typeparamref"};
constexpr std::array<std::string_view, 9> kLicencePhrases{
    "spdx-license-identifier", "licensed under",      "license, version",
    "under the license",       "all rights reserved", "permission is hereby granted",
    "without warranties",      "without warranty",    "this file is part of"};
// Entities of XML documentation, in the order they are turned back.
constexpr std::array<std::pair<std::string_view, std::string_view>, 4> kXmlEntities{
    {{"&lt;", "<"}, {"&gt;", ">"}, {"&quot;", "\""}, {"&amp;", "&"}}};
constexpr std::array<std::string_view, 2> kXmlValueOpeners{"cref=\"", "name=\""};

std::string_view markers_of(DocCommentStyle style) {
  switch (style) {
    case DocCommentStyle::Slash:
    case DocCommentStyle::XmlDoc:
      return "/*";
    case DocCommentStyle::Hash:
    case DocCommentStyle::PowerShell:
      return "#";
    case DocCommentStyle::Lua:
      return "-";
    case DocCommentStyle::OCaml:
      return "*";
  }
  return {};
}

std::string_view strip_markers(std::string_view line, std::string_view markers) {
  for (char marker : markers)
    while (line.starts_with(marker)) line.remove_prefix(1);
  return line;
}

// One line of a comment as a doc line; empty when it says nothing.
std::string clean_line(std::string_view line, DocCommentStyle style) {
  line = text::trim(line);
  for (std::string_view opener : kOpeners)
    if (line.starts_with(opener)) line.remove_prefix(opener.size());
  for (std::string_view closer : kClosers)
    if (line.ends_with(closer)) line.remove_suffix(closer.size());
  line = text::trim(strip_markers(text::trim(line), markers_of(style)));
  if (line.empty()) return {};
  if (style == DocCommentStyle::Hash) {
    const std::string lower = text::ascii_to_lower(line);
    for (std::string_view prefix : kHashMagicPrefixes)
      if (lower.starts_with(prefix)) return {};
  }
  if (style == DocCommentStyle::PowerShell && line.starts_with('.')) {
    line.remove_prefix(1);
    while (!line.empty() && line.front() >= 'A' && line.front() <= 'Z') line.remove_prefix(1);
    line = text::trim(line);
  }
  return text::collapse_whitespace(line);
}

// The value of a `cref="..."` (else `name="..."`) attribute of a tag, cut before its parameter list.
std::string_view tag_value(std::string_view tag) {
  for (std::string_view opener : kXmlValueOpeners) {
    const size_t at = tag.find(opener);
    if (at == std::string_view::npos) continue;
    std::string_view value = tag.substr(at + opener.size());
    value = value.substr(0, std::min(value.find('"'), value.size()));
    return value.substr(0, std::min(value.find('('), value.size()));
  }
  return {};
}

bool is_known_tag(std::string_view tag) {
  while (tag.starts_with('/')) tag.remove_prefix(1);
  size_t end = 0;
  while (end < tag.size() && tag[end] != '/') {
    size_t next = end;
    if (text::is_whitespace(text::decode(tag, next))) break;
    end = next;
  }
  const std::string name = text::ascii_to_lower(tag.substr(0, end));
  return !name.empty() && std::find(kXmlDocTags.begin(), kXmlDocTags.end(), name) != kXmlDocTags.end();
}

// Known tags dropped (a reference kept as its value), unknown angle brackets kept, entities turned back.
std::string resolve_xml_doc(std::string_view text) {
  std::string out;
  size_t at = 0;
  while (at < text.size()) {
    const size_t open = text.find('<', at);
    if (open == std::string_view::npos) {
      out += text.substr(at);
      break;
    }
    out += text.substr(at, open - at);
    const size_t close = text.find('>', open + 1);
    const std::string_view tag =
        close == std::string_view::npos ? std::string_view{} : text.substr(open + 1, close - open - 1);
    if (close == std::string_view::npos || !is_known_tag(tag)) {
      out += '<';
      at = open + 1;
      continue;
    }
    if (!tag.starts_with('/')) {
      if (const std::string_view value = tag_value(tag); !value.empty()) {
        out += ' ';
        out += value;
        out += ' ';
      }
    }
    at = close + 1;
  }
  for (const auto& [entity, character] : kXmlEntities) out = text::replace_all(out, entity, character);
  return text::collapse_whitespace(out);
}

bool is_licence(const std::vector<std::string>& lines) {
  if (text::ascii_to_lower(lines.front()).starts_with("copyright")) return true;
  const std::string all = text::ascii_to_lower(text::join(lines, " "));
  return std::any_of(kLicencePhrases.begin(), kLicencePhrases.end(),
                     [&](std::string_view phrase) { return all.find(phrase) != std::string::npos; });
}

}  // namespace

std::optional<std::string> clean_doc_comments(const std::vector<std::string_view>& comments,
                                              DocCommentStyle style) {
  std::vector<std::string> lines;
  for (std::string_view comment : comments) {
    for (std::string_view rest = comment; auto line = next_line(rest);) {
      if (lines.size() == kMaxDocLines) break;
      if (std::string doc = clean_line(*line, style); !doc.empty()) lines.push_back(std::move(doc));
    }
    if (lines.size() == kMaxDocLines) break;
  }
  if (style == DocCommentStyle::XmlDoc && !lines.empty()) {
    std::string resolved = resolve_xml_doc(text::join(lines, " "));
    lines.clear();
    if (!resolved.empty()) lines.push_back(std::move(resolved));
  }
  if (lines.empty() || is_licence(lines)) return std::nullopt;
  const std::string joined = text::join(lines, " ");
  // Masked before the cut: a secret cut in two no longer has its shape, and would be kept in part.
  return std::string(text::trim_end(text::truncate_bytes(shield::mask_secrets(joined), kMaxDocstringBytes)));
}

}  // namespace zarn::parser
