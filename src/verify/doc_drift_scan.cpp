// One Markdown file: fenced words and inline code spans against the removed symbols.

#include <set>
#include <utility>

#include "base/json.hpp"
#include "base/text.hpp"
#include "verify/doc_drift.hpp"

namespace zarn::verify {
namespace {

// File names (lower-cased) whose whole purpose is to name what changed.
constexpr std::string_view kExemptNamePrefixes[] = {"changelog", "history"};
constexpr std::string_view kFenceMarks[] = {"```", "~~~"};
constexpr size_t kMinSymbolBytes = 4;

bool is_word_byte(char c) {
  return text::is_ascii_alnum(static_cast<unsigned char>(c)) || c == '_';
}

bool is_exempt(std::string_view relative_path) {
  const std::string name = text::ascii_to_lower(relative_path.substr(relative_path.rfind('/') + 1));
  for (std::string_view prefix : kExemptNamePrefixes)
    if (name.starts_with(prefix)) return true;
  return false;
}

bool is_fence(std::string_view line) {
  const std::string_view start = text::trim_start(line);
  for (std::string_view mark : kFenceMarks)
    if (start.starts_with(mark)) return true;
  return false;
}

// `parseConfig`, `config.parseConfig`, `Loader::parseConfig`, `parseConfig(path)`.
bool span_names(std::string_view span, std::string_view symbol) {
  if (span == symbol) return true;
  if (span.ends_with(symbol)) {
    const std::string_view before = span.substr(0, span.size() - symbol.size());
    if (before.ends_with("::") || before.ends_with('.')) return true;
  }
  return span.starts_with(symbol) && span.size() > symbol.size() && span[symbol.size()] == '(';
}

class FileScan {
public:
  FileScan(std::string_view path, const RemovedSymbols& removed) : path_(path), removed_(removed) {}

  void fenced_line(std::string_view line) {
    for (size_t i = 0; i < line.size();) {
      if (!is_word_byte(line[i])) {
        ++i;
        continue;
      }
      const size_t start = i;
      while (i < line.size() && is_word_byte(line[i])) ++i;
      const std::string_view word = line.substr(start, i - start);
      if (word.size() < kMinSymbolBytes) continue;
      if (auto it = removed_.find(word); it != removed_.end()) add(*it);
    }
  }

  void prose_line(std::string_view line) {
    for (size_t open = line.find('`'); open != line.npos;) {
      const size_t close = line.find('`', open + 1);
      if (close == line.npos) return;  // an unclosed backtick ends the line
      const std::string_view span = text::trim(line.substr(open + 1, close - open - 1));
      for (const auto& symbol : removed_)
        if (span_names(span, symbol.first)) add(symbol);
      open = line.find('`', close + 1);
    }
  }

  void next_line() {
    ++line_;
    seen_on_line_.clear();
  }

  std::vector<DocsDriftEntry> take() && { return std::move(found_); }

private:
  void add(const std::pair<const std::string, std::string>& symbol) {
    if (!seen_on_line_.insert(symbol.first).second) return;
    found_.push_back({std::string(path_), line_, symbol.first, symbol.second});
  }

  std::string_view path_;
  const RemovedSymbols& removed_;
  uint32_t line_ = 0;
  std::set<std::string_view> seen_on_line_;
  std::vector<DocsDriftEntry> found_;
};

}  // namespace

std::vector<DocsDriftEntry> scan_markdown_for_removed_symbols(std::string_view relative_path,
                                                              std::string_view text,
                                                              const RemovedSymbols& removed) {
  if (removed.empty() || is_exempt(relative_path)) return {};
  FileScan scan(relative_path, removed);
  bool in_fence = false;
  for (size_t start = 0; start <= text.size();) {
    size_t end = text.find('\n', start);
    if (end == text.npos) end = text.size();
    const std::string_view line = text.substr(start, end - start);
    scan.next_line();
    if (is_fence(line)) {
      in_fence = !in_fence;
    } else if (in_fence) {
      scan.fenced_line(line);
    } else {
      scan.prose_line(line);
    }
    start = end + 1;
  }
  return std::move(scan).take();
}

OrderedJson to_json(const DocsDriftEntry& entry) {
  return {{"file", entry.file},
          {"line", entry.line},
          {"symbol", entry.symbol},
          {"from_changed_file", entry.from_changed_file}};
}

}  // namespace zarn::verify
