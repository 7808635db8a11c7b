#include "verify/head_versions.hpp"

#include <charconv>
#include <thread>

#include "base/error.hpp"
#include "platform/line_reader.hpp"
#include "platform/process.hpp"
#include "utils/git.hpp"

namespace zarn::verify {
namespace {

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

}  // namespace zarn::verify
