#include "verify/head_versions.hpp"

#include <charconv>
#include <thread>

#include "base/error.hpp"
#include "parser/parse.hpp"
#include "platform/line_reader.hpp"
#include "platform/process.hpp"
#include "utils/git.hpp"

namespace zarn::verify {
namespace {

constexpr size_t kMinRemovedName = 4;

std::optional<size_t> object_size(std::string_view header) {
  const size_t blank = header.rfind(' ');
  std::string_view field = blank == std::string_view::npos ? header : header.substr(blank + 1);
  if (field.starts_with('+')) field.remove_prefix(1);
  size_t size = 0;
  const auto [end, ec] = std::from_chars(field.data(), field.data() + field.size(), size);
  if (field.empty() || ec != std::errc() || end != field.data() + field.size()) return std::nullopt;
  return size;
}

// Answers come in the order of the requests: a header, then the content and a line feed, or a header alone
// ending in " missing" or " ambiguous". Reading stops at the first answer that makes no sense.
void read_answers(platform::Fd& out, const std::vector<std::string>& requests, HeadVersions& head) {
  platform::LineReader reader(out.get());
  std::string header;
  std::string content;
  for (const std::string& path : requests) {
    if (reader.read_line(header) != platform::LineReader::Status::ok) return;
    if (header.ends_with(" missing") || header.ends_with(" ambiguous")) continue;
    const std::optional<size_t> size = object_size(header);
    if (!size || reader.read_exact(*size + 1, content) != platform::LineReader::Status::ok) return;
    content.pop_back();
    head.emplace(path, std::move(content));
  }
}

}  // namespace

HeadVersions read_head_versions(const fs::path& root, const std::vector<std::string>& paths) {
  std::vector<std::string> requests;
  for (const std::string& path : paths) {
    if (path.find('\n') == std::string::npos) requests.push_back(path);
  }
  HeadVersions head;
  if (requests.empty()) return head;
  platform::Command command = utils::git_command();
  command.argv.insert(command.argv.end(), {"cat-file", "--batch"});
  command.cwd = root;
  try {
    platform::ChildProcess git = platform::ChildProcess::spawn(command);
    {
      std::jthread writer([&git, &requests] {
        try {
          for (const std::string& path : requests) platform::write_line(git.in().get(), "HEAD:" + path);
        } catch (const Error&) {
          // git has gone; its answers so far are read below
        }
        git.in().reset();
      });
      read_answers(git.out(), requests, head);
    }
    git.wait(std::nullopt);
  } catch (const Error&) {
    return {};
  }
  return head;
}

RemovedSymbols removed_symbols(const fs::path& root, const CurrentNames& current, const HeadVersions& head) {
  RemovedSymbols removed;
  for (const auto& [path, names] : current) {
    const auto committed = head.find(path);
    if (committed == head.end()) continue;
    try {
      for (const db::Node& node : parser::parse_source(committed->second, root / path, root).nodes) {
        if (node.name.size() < kMinRemovedName || names.contains(node.name)) continue;
        removed.emplace(node.name, path);
      }
    } catch (const Error&) {
      // a committed version that does not parse removes nothing
    }
  }
  return removed;
}

RemovedSymbols git_cat_file_reader(const fs::path& root, const CurrentNames& current,
                                   const std::set<std::string>& untracked) {
  std::vector<std::string> paths;
  for (const auto& [path, names] : current) {
    if (!untracked.contains(path)) paths.push_back(path);
  }
  return removed_symbols(root, current, read_head_versions(root, paths));
}

}  // namespace zarn::verify
