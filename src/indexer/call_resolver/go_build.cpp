#include "indexer/call_resolver/go_build.hpp"

#include <string>

#include "base/text.hpp"
#include "platform/fs.hpp"

namespace zarn::indexer::call_resolver {
namespace {

// A file larger than this is generated; its name alone decides.
constexpr size_t kMaxFileBytes = 8u << 20;

// A constraint's truth on each platform, in three values: it surely holds where `must` is set, may hold
// where `may` is, and fails elsewhere. `must` lies within `may`; an unknown tag is open everywhere. Apart,
// the same two with the go command's default tags (`default_may`, `default_must`): there the toolchain's
// own tag (`gc`) and the release tags hold, `cgo` stays open, since it depends on the machine's C
// compiler, and a custom tag (`purego`, `appengine`, `ignore`) fails.
struct Truth {
  GoPlatforms may;
  GoPlatforms must;
  GoPlatforms default_may;
  GoPlatforms default_must;
};

Truth undecided_tag(std::string_view tag) {
  const GoPlatforms all = GoPlatforms().set();
  if (tag == "cgo") return {all, {}, all, {}};
  if (tag == "gc" || tag.starts_with("go1.")) return {all, {}, all, all};
  return {all, {}, {}, {}};
}

// `or := and {"||" and}`, `and := unary {"&&" unary}`, `unary := "!" unary | "(" or ")" | tag`.
class ExpressionParser {
public:
  explicit ExpressionParser(std::string_view text) : rest_(text) {}

  std::optional<Truth> parse() {
    const Truth truth = parse_or();
    skip_space();
    if (failed_ || !rest_.empty()) return std::nullopt;
    return truth;
  }

private:
  void skip_space() { rest_ = text::trim(rest_); }

  bool take(std::string_view token) {
    skip_space();
    if (!rest_.starts_with(token)) return false;
    rest_.remove_prefix(token.size());
    return true;
  }

  Truth parse_or() {
    Truth truth = parse_and();
    while (!failed_ && take("||")) {
      const Truth right = parse_and();
      truth = {truth.may | right.may, truth.must | right.must, truth.default_may | right.default_may,
               truth.default_must | right.default_must};
    }
    return truth;
  }

  Truth parse_and() {
    Truth truth = parse_unary();
    while (!failed_ && take("&&")) {
      const Truth right = parse_unary();
      truth = {truth.may & right.may, truth.must & right.must, truth.default_may & right.default_may,
               truth.default_must & right.default_must};
    }
    return truth;
  }

  Truth parse_unary() {
    if (take("!")) {
      const Truth inner = parse_unary();
      return {~inner.must, ~inner.may, ~inner.default_must, ~inner.default_may};
    }
    if (take("(")) {
      const Truth inner = parse_or();
      if (!take(")")) failed_ = true;
      return inner;
    }
    const size_t end =
        rest_.find_first_not_of("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_.");
    const std::string_view tag = rest_.substr(0, end);
    if (tag.empty()) {
      failed_ = true;
      return {};
    }
    rest_.remove_prefix(tag.size());
    if (const auto platforms = go_tag_platforms(tag)) return {*platforms, *platforms, *platforms, *platforms};
    return undecided_tag(tag);
  }

  std::string_view rest_;
  bool failed_ = false;
};

}  // namespace

std::optional<std::string_view> go_build_expression(std::string_view text) {
  bool in_block_comment = false;
  while (!text.empty()) {
    const size_t end = text.find('\n');
    std::string_view line = text::trim(text.substr(0, end));
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    if (in_block_comment) {
      const size_t close = line.find("*/");
      if (close == std::string_view::npos) continue;
      in_block_comment = false;
      line = text::trim(line.substr(close + 2));
    }
    if (line.empty()) continue;
    if (line.starts_with("/*")) {
      const size_t close = line.find("*/", 2);
      if (close == std::string_view::npos) {
        in_block_comment = true;
        continue;
      }
      if (text::trim(line.substr(close + 2)).empty()) continue;
      return std::nullopt;
    }
    if (!line.starts_with("//")) return std::nullopt;  // the package clause: the head is over
    const std::string_view comment = line.substr(2);
    if (comment.starts_with("go:build") && (comment.size() == 8 || comment[8] == ' ' || comment[8] == '\t'))
      return text::trim(comment.substr(8));
  }
  return std::nullopt;
}

std::optional<std::string> go_plus_build_expression(std::string_view text) {
  std::string expression;
  while (!text.empty()) {
    const size_t end = text.find('\n');
    const std::string_view line = text::trim(text.substr(0, end));
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    if (line.empty()) continue;
    if (!line.starts_with("//")) break;  // the package clause, or a block comment: the head is over
    const std::string_view comment = text::trim(line.substr(2));
    if (!comment.starts_with("+build") || (comment.size() > 6 && comment[6] != ' ' && comment[6] != '\t'))
      continue;
    // Blank-separated options are alternatives; a comma joins terms that must all hold.
    std::string options;
    for (std::string_view option : text::split_whitespace(comment.substr(6))) {
      std::string terms;
      for (std::string_view term : text::split(option, ',')) {
        if (term.empty()) return std::nullopt;
        terms.append(terms.empty() ? "" : " && ").append(term);
      }
      options.append(options.empty() ? "(" : " || (").append(terms).append(")");
    }
    if (options.empty()) continue;
    expression.append(expression.empty() ? "(" : " && (").append(options).append(")");
  }
  if (expression.empty()) return std::nullopt;
  return expression;
}

GoPlatforms go_expression_platforms(std::string_view expression) {
  const auto truth = ExpressionParser(expression).parse();
  return truth ? truth->may : GoPlatforms().set();
}

GoPlatforms go_expression_default_platforms(std::string_view expression) {
  const auto truth = ExpressionParser(expression).parse();
  return truth ? truth->default_may : GoPlatforms().set();
}

GoBuilds GoBuilds::load(const fs::path& root, const std::vector<db::Node>& callables) {
  GoBuilds builds;
  for (const db::Node& node : callables) {
    if (node.language != "go" || builds.by_file_.contains(node.file_path)) continue;
    const GoPlatforms named = go_name_platforms(node.file_path);
    Build build{named, named};
    try {
      if (const auto text = platform::read_regular_file(root / node.file_path, kMaxFileBytes)) {
        std::optional<std::string> expression;
        if (const auto line = go_build_expression(*text))
          expression.emplace(*line);
        else
          expression = go_plus_build_expression(*text);
        if (expression) {
          build.may &= go_expression_platforms(*expression);
          build.by_default &= go_expression_default_platforms(*expression);
        }
      }
    } catch (const std::exception&) {
      // unreadable or too large: its name decides
    }
    builds.by_file_.emplace(node.file_path, build);
  }
  return builds;
}

GoPlatforms GoBuilds::of(std::string_view file) const {
  const auto found = by_file_.find(file);
  return found == by_file_.end() ? go_name_platforms(file) : found->second.may;
}

GoPlatforms GoBuilds::by_default(std::string_view file) const {
  const auto found = by_file_.find(file);
  return found == by_file_.end() ? go_name_platforms(file) : found->second.by_default;
}

bool go_built_together(const GoBuilds& builds, std::string_view file, std::string_view other) {
  return (builds.of(file) & builds.of(other)).any();
}

bool go_built_for_host(const GoBuilds& builds, std::string_view file) {
  return go_is_host(builds.of(file));
}

bool go_built_here_by_default(const GoBuilds& builds, std::string_view file, std::string_view other) {
  return go_is_host(builds.by_default(file) & builds.by_default(other));
}

}  // namespace zarn::indexer::call_resolver
