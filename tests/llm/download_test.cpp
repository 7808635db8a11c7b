#include "llm/download.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "base/error.hpp"
#include "support/loopback_http.hpp"
#include "support/sandbox.hpp"

namespace zarn::progress {
namespace {

using testing::LoopbackHttp;
using namespace std::chrono_literals;

const DownloadTiming kQuick{.backoff = {10ms, 10ms, 10ms}, .connect_timeout = 5s, .stall_timeout = 1s};

std::string content_of(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return std::move(out).str();
}

void write_file(const fs::path& path, std::string_view content) {
  std::ofstream(path, std::ios::binary) << content;
}

std::string payload() {
  std::string text;
  for (int i = 0; i < 5000; ++i) text += static_cast<char>('a' + i % 26);
  return text;
}

std::string error_of(const std::function<void()>& body) {
  try {
    body();
  } catch (const Error& e) {
    return e.message();
  }
  return "no error";
}

TEST(DownloadResumable, ResumesFromThePartialFileWithItsTag) {
  const std::string content = payload();
  LoopbackHttp server(
      [&](const LoopbackHttp::Request& r) { return LoopbackHttp::file_reply(content, r, "\"v1\""); });
  testing::TempDir dir;
  const fs::path target = dir.path() / "model.gguf";
  write_file(partial_path(target), content.substr(0, 1200));
  write_file(tag_path(target), "\"v1\"\n");

  EXPECT_EQ(download_resumable(server.url() + "/m", target, "model", "Downloading m", kQuick),
            content.size());
  EXPECT_EQ(content_of(target), content);
  EXPECT_FALSE(fs::exists(partial_path(target)));
  EXPECT_FALSE(fs::exists(tag_path(target)));
  const auto requests = server.requests();
  ASSERT_EQ(requests.size(), 1U);
  EXPECT_EQ(requests[0].header("range"), "bytes=1200-");
  EXPECT_EQ(requests[0].header("if-range"), "\"v1\"");
}

TEST(DownloadResumable, ACutOrStalledBodyIsResumedByTheNextAttempt) {
  const std::string content = payload();
  for (const auto hold : {0ms, 2500ms}) {
    int calls = 0;
    LoopbackHttp server([&](const LoopbackHttp::Request& r) {
      LoopbackHttp::Response reply = LoopbackHttp::file_reply(content, r, "\"v1\"");
      if (calls++ == 0) {
        reply.cut_after = 2000;
        reply.hold = hold;
      }
      return reply;
    });
    testing::TempDir dir;
    const fs::path target = dir.path() / "plugin.tgz";
    download_resumable(server.url() + "/p", target, "cuda_plugin", "Downloading p", kQuick);
    EXPECT_EQ(content_of(target), content);
    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), 2U);
    EXPECT_FALSE(requests[0].header("range"));
    EXPECT_EQ(requests[1].header("range"), "bytes=2000-");
    EXPECT_EQ(requests[1].header("if-range"), "\"v1\"");
  }
}

TEST(DownloadResumable, APartialBodyThatStartsElsewhereRestartsFromScratch) {
  const std::string content = payload();
  LoopbackHttp server([&](const LoopbackHttp::Request& r) {
    if (!r.header("range")) return LoopbackHttp::file_reply(content, r);
    // Claims to resume, but sends the file from its start.
    return LoopbackHttp::Response{
        .status = 206,
        .headers = {{"Content-Range", fmt::format("bytes 0-{}/{}", content.size() - 1, content.size())}},
        .body = content};
  });
  testing::TempDir dir;
  const fs::path target = dir.path() / "w.whl";
  write_file(partial_path(target), content.substr(0, 100));

  download_resumable(server.url() + "/w", target, "cuda_runtime", "Downloading w", kQuick);
  EXPECT_EQ(content_of(target), content);
  ASSERT_EQ(server.requests().size(), 2U);
  EXPECT_FALSE(server.requests()[1].header("range"));
}

TEST(DownloadResumable, AnOkAnswerToAResumeStartsOverAndKeepsTheNewTag) {
  const std::string content = payload();
  LoopbackHttp server([&](const LoopbackHttp::Request&) {
    return LoopbackHttp::Response{.status = 200, .headers = {{"ETag", "\"v2\""}}, .body = content};
  });
  testing::TempDir dir;
  const fs::path target = dir.path() / "m.bin";
  write_file(partial_path(target), "stale bytes");
  write_file(tag_path(target), "\"v1\"");
  download_resumable(server.url() + "/m", target, "model", "m", kQuick);
  EXPECT_EQ(content_of(target), content);
}

TEST(DownloadResumable, ClientErrorsFailAtOnceAndServerErrorsAfterFourAttempts) {
  int status = 404;
  LoopbackHttp server([&](const LoopbackHttp::Request&) { return LoopbackHttp::Response{.status = status}; });
  testing::TempDir dir;
  const fs::path target = dir.path() / "m.gguf";
  const std::string url = server.url() + "/missing";

  EXPECT_EQ(error_of([&] { download_resumable(url, target, "model", "m", kQuick); }),
            "HTTP 404 Not Found from " + url);
  EXPECT_EQ(server.requests().size(), 1U);

  status = 503;
  write_file(partial_path(target), "kept");
  try {
    download_resumable(url, target, "model", "m", kQuick);
    ADD_FAILURE() << "no error";
  } catch (const Error& e) {
    EXPECT_EQ(e.message(), "download failed after 4 attempts (partial file kept for resume: " +
                               partial_path(target).native() + ")");
    EXPECT_EQ(e.causes().at(0), "HTTP 503 Service Unavailable from " + url);
  }
  EXPECT_EQ(server.requests().size(), 5U);
  EXPECT_EQ(content_of(partial_path(target)), "kept");
  EXPECT_FALSE(fs::exists(target));
}

TEST(DownloadResumable, ABodyWithoutALengthSucceedsWhenItEnds) {
  LoopbackHttp server([](const LoopbackHttp::Request&) {
    return LoopbackHttp::Response{.status = 200, .headers = {}, .body = "abc", .declare_length = false};
  });
  testing::TempDir dir;
  EXPECT_EQ(download_resumable(server.url() + "/x", dir.path() / "x", "model", "x", kQuick), 0U);
  EXPECT_EQ(content_of(dir.path() / "x"), "abc");
}

TEST(ProgressHelpers, SizesRangesAndSideFiles) {
  EXPECT_EQ(format_size(1048575), "0 MB");
  EXPECT_EQ(format_size(uint64_t{1} << 30), "1024 MB");
  EXPECT_EQ(format_size((uint64_t{1} << 30) + 1), "1.0 GB");
  EXPECT_EQ(format_size(uint64_t{3} << 29), "1.5 GB");

  EXPECT_EQ(content_range_total("bytes 100-199/1000"), 1000U);
  EXPECT_EQ(content_range_total(" +42 "), 42U);
  for (const std::string_view bad : {"bytes 100-199/*", "bytes 0-1/", "+", "-5", "99999999999999999999"}) {
    EXPECT_EQ(content_range_total(bad), std::nullopt) << bad;
  }

  EXPECT_EQ(partial_path("/t/zarn-nvidia-cublas-cu12.whl"), "/t/zarn-nvidia-cublas-cu12.part");
  EXPECT_EQ(tag_path("/t/zarn-nvidia-cublas-cu12.whl"), "/t/zarn-nvidia-cublas-cu12.part.etag");
  EXPECT_EQ(partial_path("/t/.hidden"), "/t/.hidden.part");
  EXPECT_EQ(partial_path("/t/plain"), "/t/plain.part");
}

TEST(ProgressHelpers, AProgressLineIsOneJsonObjectAfterTheMarker) {
  ::testing::internal::CaptureStdout();
  emit_progress("model", 42, 10, 20, "say \"hi\"");
  EXPECT_EQ(::testing::internal::GetCapturedStdout(),
            "##zarn-progress##{\"step\":\"model\",\"percent\":42,\"bytes_done\":10,\"bytes_total\":20,"
            "\"message\":\"say 'hi'\"}\n");
}

}  // namespace
}  // namespace zarn::progress
