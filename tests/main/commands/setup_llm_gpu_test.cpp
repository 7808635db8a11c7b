// The GPU half of `setup-llm` against a package index and a plug-in registry of our own on the loopback
// interface, with archives made for the test.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "base/error.hpp"
#include "base/json.hpp"
#include "llm/download.hpp"
#include "main/commands/setup_llm_parts.hpp"
#include "platform/digest.hpp"
#include "support/env_override.hpp"
#include "support/loopback_http.hpp"
#include "support/sandbox.hpp"

namespace zarn::main::commands {
namespace {

using testing::EnvOverride;
using testing::LoopbackHttp;

std::string content_of(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return std::move(out).str();
}

// Builds an archive with Python's standard library: entries are "name=content", "name/" for a folder and
// "name->target" for a link.
void make_archive(const fs::path& path, const std::string& kind, const std::vector<std::string>& entries) {
  std::string script =
      "import sys, zipfile, tarfile, io\n"
      "path, kind, entries = sys.argv[1], sys.argv[2], sys.argv[3:]\n"
      "if kind == 'zip':\n"
      "    z = zipfile.ZipFile(path, 'w', zipfile.ZIP_DEFLATED)\n"
      "    for e in entries:\n"
      "        name, _, data = e.partition('=')\n"
      "        z.writestr(name, data)\n"
      "    z.close()\n"
      "else:\n"
      "    t = tarfile.open(path, 'w:gz')\n"
      "    for e in entries:\n"
      "        info = tarfile.TarInfo(e.split('=')[0].split('->')[0])\n"
      "        if '->' in e:\n"
      "            info.type, info.linkname = tarfile.SYMTYPE, e.split('->')[1]\n"
      "            t.addfile(info)\n"
      "        elif e.endswith('/'):\n"
      "            info.type = tarfile.DIRTYPE\n"
      "            t.addfile(info)\n"
      "        else:\n"
      "            data = e.partition('=')[2].encode()\n"
      "            info.size = len(data)\n"
      "            t.addfile(info, io.BytesIO(data))\n"
      "    t.close()\n";
  const fs::path script_file = path.parent_path() / "make_archive.py";
  std::ofstream(script_file) << script;
  std::string command = "python3 '" + script_file.string() + "' '" + path.string() + "' " + kind;
  for (const auto& e : entries) command += " '" + e + "'";
  ASSERT_EQ(std::system(command.c_str()), 0) << command;
}

class GpuSetup : public ::testing::Test {
protected:
  // Each test installs into a data folder of its own.
  void SetUp() override {
    testing::enter_sandbox_home();
    setenv("XDG_DATA_HOME", (dir_.path() / "data").c_str(), 1);
  }

  std::string add_wheel(const std::string& package, const std::vector<std::string>& entries) {
    const fs::path file = dir_.path() / (package + ".whl");
    make_archive(file, "zip", entries);
    wheels_[package] = content_of(file);
    return progress::sha256_hex(file);
  }

  // The package index: the JSON of each package, and its wheels.
  LoopbackHttp::Response index(const LoopbackHttp::Request& request) {
    for (const auto& [package, json] : json_) {
      if (request.target == "/pypi/" + package + "/json")
        return {.status = 200, .headers = {}, .body = json.dump()};
      if (request.target == "/files/" + package + ".whl")
        return LoopbackHttp::file_reply(wheels_.at(package), request);
    }
    return {.status = 404};
  }

  Json releases(const std::string& package, const std::string& digest) {
    auto file = [&](const std::string& version, const std::string& platform, const std::string& sha) {
      return Json{{"filename", package + "-" + version + "-py3-none-" + platform + ".whl"},
                  {"url", server_.url() + "/files/" + package + ".whl"},
                  {"digests", {{"sha256", sha}}}};
    };
    return {{"releases",
             {{"12.8.9", {file("12.8.9", "manylinux2014_x86_64", "0")}},
              {"12.8.61", {file("12.8.61", "win_amd64", "0")}},
              {"12.8.57", {file("12.8.57", "manylinux2014_x86_64", digest)}},
              {"12.9.1", {file("12.9.1", "manylinux2014_x86_64", "0")}},
              {"12.8.70", Json::array({{{"filename", "X-MANYLINUX_X86_64.WHL"}, {"url", "x"}}})}}}};
  }

  testing::TempDir dir_;
  std::map<std::string, Json> json_;
  std::map<std::string, std::string> wheels_;
  LoopbackHttp server_{[this](const LoopbackHttp::Request& r) { return index(r); }};
  EnvOverride index_setting_{kPackageIndexSetting, server_.url()};
};

TEST_F(GpuSetup, TakesTheNewestMatchingWheelAndOnlyItsLibraries) {
  const std::string runtime =
      add_wheel("nvidia-cuda-runtime-cu12", {"nvidia/cuda_runtime/lib/libcudart.so.12=cudart",
                                             "LIBCUDART.SO.12=no", "nvidia/cuda_runtime/lib/other.so=no"});
  const std::string blas = add_wheel("nvidia-cublas-cu12", {"nvidia/cublas/lib/libcublas.so.12=blas",
                                                            "nvidia/cublas/lib/libcublasLt.so.12=blaslt"});
  json_["nvidia-cuda-runtime-cu12"] = releases("nvidia-cuda-runtime-cu12", runtime);
  json_["nvidia-cublas-cu12"] = releases("nvidia-cublas-cu12", blas);
  const fs::path target = dir_.path() / "plugins";

  EXPECT_TRUE(ensure_cuda_runtime(target));
  EXPECT_EQ(content_of(target / "libcudart.so.12"), "cudart");
  EXPECT_EQ(content_of(target / "libcublasLt.so.12"), "blaslt");
  EXPECT_FALSE(fs::exists(target / "other.so"));
  EXPECT_FALSE(fs::exists(target / "LIBCUDART.SO.12"));
  EXPECT_EQ(std::distance(fs::directory_iterator(target), fs::directory_iterator()), 3);
  const size_t requests = server_.requests().size();
  EXPECT_TRUE(ensure_cuda_runtime(target));
  EXPECT_EQ(server_.requests().size(), requests) << "a complete folder asks nothing";
}

TEST_F(GpuSetup, RefusesAWheelThatDoesNotMatchItsDigest) {
  add_wheel("nvidia-cuda-runtime-cu12", {"libcudart.so.12=cudart"});
  json_["nvidia-cuda-runtime-cu12"] = releases("nvidia-cuda-runtime-cu12", std::string(64, 'a'));
  const fs::path target = dir_.path() / "plugins";
  try {
    ensure_cuda_runtime(target);
    FAIL() << "a wheel with the wrong digest was taken";
  } catch (const Error& e) {
    EXPECT_EQ(e.message(), "download nvidia-cuda-runtime-cu12 wheel");
    EXPECT_NE(e.causes().front().find("does not match"), std::string::npos);
  }
  EXPECT_FALSE(fs::exists(target / "libcudart.so.12"));
}

TEST_F(GpuSetup, ReportsAMissingLibraryAndAMissingRelease) {
  const std::string runtime = add_wheel("nvidia-cuda-runtime-cu12", {"lib/libcudart.so.12=cudart"});
  const std::string blas = add_wheel("nvidia-cublas-cu12", {"lib/libcublas.so.12=blas"});
  json_["nvidia-cuda-runtime-cu12"] = releases("nvidia-cuda-runtime-cu12", runtime);
  json_["nvidia-cublas-cu12"] = releases("nvidia-cublas-cu12", blas);
  const fs::path target = dir_.path() / "plugins";
  EXPECT_FALSE(ensure_cuda_runtime(target)) << "a wheel that lacks one library is incomplete, not an error";

  json_["nvidia-cublas-cu12"] = {{"releases", {{"11.0", Json::array()}}}};
  try {
    ensure_cuda_runtime(target);
    FAIL();
  } catch (const Error& e) {
    EXPECT_EQ(e.message(), "resolve wheel for nvidia-cublas-cu12");
    EXPECT_EQ(e.causes().front(), "nvidia-cublas-cu12: no 12.8.* wheel for this platform");
  }
  json_["nvidia-cublas-cu12"] = {{"message", "not found"}};
  try {
    ensure_cuda_runtime(target);
    FAIL();
  } catch (const Error& e) {
    EXPECT_EQ(e.causes().front(), "nvidia-cublas-cu12: no releases in pypi json");
  }
}

class PluginSetup : public ::testing::Test {
protected:
  // Each test installs into a data folder of its own.
  void SetUp() override {
    testing::enter_sandbox_home();
    setenv("XDG_DATA_HOME", (dir_.path() / "data").c_str(), 1);
  }

  void publish(const std::vector<std::string>& entries, bool honest_digest = true) {
    const fs::path file = dir_.path() / "plugin.tgz";
    make_archive(file, "tgz", entries);
    tarball_ = content_of(file);
    const std::string digest = platform::file_digest(file, platform::DigestKind::sha512);
    integrity_ = "sha512-" + base64(honest_digest ? digest : std::string(64, 'x'));
  }

  static std::string base64(const std::string& bytes) {
    static constexpr std::string_view kAlphabet =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    for (size_t i = 0; i < bytes.size(); i += 3) {
      uint32_t n = static_cast<unsigned char>(bytes[i]) << 16;
      if (i + 1 < bytes.size()) n |= static_cast<unsigned char>(bytes[i + 1]) << 8;
      if (i + 2 < bytes.size()) n |= static_cast<unsigned char>(bytes[i + 2]);
      out += kAlphabet[(n >> 18) & 63];
      out += kAlphabet[(n >> 12) & 63];
      out += i + 1 < bytes.size() ? kAlphabet[(n >> 6) & 63] : '=';
      out += i + 2 < bytes.size() ? kAlphabet[n & 63] : '=';
    }
    return out;
  }

  LoopbackHttp::Response registry(const LoopbackHttp::Request& request) {
    const std::string package = "/@zarn/plugin-cuda-linux-x64";
    if (request.target == package + "/" + ZARN_VERSION) {
      return {.status = 200, .headers = {}, .body = Json{{"dist", {{"integrity", integrity_}}}}.dump()};
    }
    if (request.target == package + "/-/plugin-cuda-linux-x64-" + ZARN_VERSION + ".tgz") {
      return LoopbackHttp::file_reply(tarball_, request);
    }
    return {.status = 404};
  }

  testing::TempDir dir_;
  std::string tarball_;
  std::string integrity_;
  LoopbackHttp server_{[this](const LoopbackHttp::Request& r) { return registry(r); }};
  EnvOverride registry_setting_{kPluginRegistrySetting, server_.url()};
};

TEST_F(PluginSetup, InstallsOnlyRegularFilesOfThePluginFolder) {
  publish({"package/plugin/libggml-cuda.so=cuda", "package/README.md=readme", "package/plugin/",
           "package/plugin/sub/a.so=nested", "package/plugin/link.so->/etc/passwd",
           "package/plugin/../x=up"});
  const fs::path plugins = install_cuda_plugin();
  EXPECT_EQ(content_of(plugins / "libggml-cuda.so"), "cuda");
  EXPECT_EQ(content_of(plugins / "sub"), "nested");
  EXPECT_FALSE(fs::exists(fs::symlink_status(plugins / "link.so")));
  EXPECT_FALSE(fs::exists(plugins / "README.md"));
  EXPECT_FALSE(fs::exists(plugins.parent_path() / "x"));
  struct stat info {};
  ASSERT_EQ(::stat((plugins.parent_path() / "downloads").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 077, 0u) << "downloads wait in a folder of ours alone";
  EXPECT_TRUE(fs::is_empty(plugins.parent_path() / "downloads"));
}

TEST_F(PluginSetup, RefusesAPackageThatDoesNotMatchItsIntegrity) {
  publish({"package/plugin/libggml-cuda.so=cuda"}, false);
  EXPECT_THROW(install_cuda_plugin(), Error);
  const auto plugins = fs::path(std::getenv("XDG_DATA_HOME")) / "zarn" / "plugins";
  EXPECT_FALSE(fs::exists(plugins / "libggml-cuda.so"));
}

TEST(GpuSetupSettings, AnUnsetRegistryNamesItsSetting) {
  testing::enter_sandbox_home();
  EnvOverride unset(kPluginRegistrySetting, std::nullopt);
  try {
    install_cuda_plugin();
    FAIL();
  } catch (const Error& e) {
    EXPECT_NE(std::string(e.what()).find(kPluginRegistrySetting), std::string::npos);
  }
}

}  // namespace
}  // namespace zarn::main::commands
