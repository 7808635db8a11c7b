// The GPU half of `setup-llm`: the CUDA back-end plug-in from the plug-in registry and the CUDA 12 runtime
// libraries from the package index. Native code is taken only when it matches the digest its publisher
// announces, downloads wait in a private folder, and only regular files are written, each under a temporary
// name and then renamed, straight into the target folder.

#include <fcntl.h>
#include <fmt/core.h>
#include <nlohmann/json.hpp>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <system_error>
#include <vector>

#include "base/error.hpp"
#include "base/json.hpp"
#include "base/text.hpp"
#include "llm/backend/plugins.hpp"
#include "llm/download.hpp"
#include "main/commands/setup_llm_parts.hpp"
#include "platform/archive.hpp"
#include "platform/digest.hpp"
#include "platform/http_client.hpp"
#include "utils/path_components.hpp"

namespace zarn::main::commands {
namespace {

namespace backend = prose_compress::llm::backend;

struct CudaRuntimePackage {
  std::string_view name;
  std::vector<std::string_view> libraries;
};

const std::array<CudaRuntimePackage, 2> kCudaRuntimePackages = {{
    {"nvidia-cuda-runtime-cu12", {"libcudart.so.12"}},
    {"nvidia-cublas-cu12", {"libcublas.so.12", "libcublasLt.so.12"}},
}};
constexpr std::array<std::string_view, 3> kWantedFiles = {"libcudart.so.12", "libcublas.so.12",
                                                          "libcublasLt.so.12"};
constexpr std::string_view kReleasePrefix = "12.8";
constexpr std::string_view kPlatformFamily = "manylinux";
constexpr std::string_view kPlatformMachine = "x86_64";
constexpr std::string_view kPluginPlatform = "linux-x64";
constexpr size_t kCopyBytes = 8 * 1024;
constexpr std::chrono::seconds kConnectTimeout{30};

bool all_present(const fs::path& folder, auto&& names) {
  return std::all_of(names.begin(), names.end(),
                     [&](std::string_view name) { return utils::path_exists(folder / name); });
}

void remove_quietly(const fs::path& path) {
  std::error_code ignored;
  fs::remove(path, ignored);
}

[[noreturn]] void throw_os_error(std::string_view what, const fs::path& path) {
  throw Error(std::error_code(errno, std::generic_category()).message())
      .context(fmt::format("{} {}", what, path.native()));
}

// `<application data>/zarn/downloads`, ours alone: a folder (not a link) that we own, readable by nobody
// else, so no other user can swap a file in while it waits to be checked.
fs::path private_download_dir() {
  const std::optional<fs::path> plugins = backend::plugins_dir();
  if (!plugins) throw Error("cannot resolve user data directory");
  const fs::path dir = plugins->parent_path() / "downloads";
  fs::create_directories(dir);
  struct stat info {};
  if (::lstat(dir.c_str(), &info) != 0) throw_os_error("stat", dir);
  if (!S_ISDIR(info.st_mode) || info.st_uid != ::geteuid()) {
    throw Error::format("{} is not a private folder of this user", dir.native());
  }
  if ((info.st_mode & 077) != 0 && ::chmod(dir.c_str(), 0700) != 0) throw_os_error("chmod", dir);
  return dir;
}

// Standard base64 with padding; none for anything else.
std::optional<std::string> decode_base64(std::string_view text) {
  static constexpr std::string_view kAlphabet =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  if (text.size() % 4 != 0) return std::nullopt;
  std::string out;
  uint32_t bits = 0;
  int count = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '=') {
      if (i + 2 < text.size() || (i + 1 < text.size() && text[i + 1] != '=')) return std::nullopt;
      break;
    }
    const size_t value = kAlphabet.find(text[i]);
    if (value == std::string_view::npos) return std::nullopt;
    bits = (bits << 6) | static_cast<uint32_t>(value);
    count += 6;
    if (count >= 8) {
      count -= 8;
      out += static_cast<char>((bits >> count) & 0xFF);
    }
  }
  return out;
}

// The body that a GET of `url` answers, as JSON; its status is not examined. A request that fails is wrapped
// in "GET {what}", a body that is not JSON fails with "parse {what}".
Json get_json(const std::string& url, std::string_view what) {
  const platform::HttpResponse response = with_context(fmt::format("GET {}", what), [&] {
    const platform::HttpClient client(kConnectTimeout);
    return client.send({.url = url});
  });
  std::optional<Json> value = json::try_parse(response.body, {.reject_duplicate_keys = false});
  if (!value) throw Error("the answer is not JSON").context(fmt::format("parse {}", what));
  return std::move(*value);
}

// Copies one regular entry to `folder/name` under a temporary name first, so that a broken copy never
// stands where a library is looked for, and a link at that name is replaced rather than followed.
void install_entry(platform::ArchiveEntryData& data, const fs::path& folder, std::string_view name) {
  const fs::path target = folder / name;
  std::string temporary = (folder / fmt::format(".{}.XXXXXX", name)).native();
  const int fd = ::mkstemp(temporary.data());
  if (fd < 0) throw_os_error("create", target);
  auto fail = [&](const Error& e) {
    ::close(fd);
    remove_quietly(temporary);
    throw e;
  };
  std::array<char, kCopyBytes> buffer{};
  try {
    while (size_t n = data.read(buffer)) {
      size_t done = 0;
      while (done < n) {
        const ssize_t written = ::write(fd, buffer.data() + done, n - done);
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) throw_os_error("write", target);
        done += static_cast<size_t>(written);
      }
    }
  } catch (const Error& e) {
    fail(e);
  }
  if (::fchmod(fd, 0755) != 0 || ::close(fd) != 0) {
    remove_quietly(temporary);
    throw_os_error("write", target);
  }
  if (::rename(temporary.c_str(), target.c_str()) != 0) {
    remove_quietly(temporary);
    throw_os_error("create", target);
  }
}

// ---- CUDA runtime ----

// Each piece of the version as a number; a piece that is not one counts as 0 ("12.8.0rc1" is 12, 8, 0).
std::vector<uint64_t> version_key(std::string_view version) {
  std::vector<uint64_t> key;
  for (std::string_view piece : text::split(version, '.'))
    key.push_back(text::parse_unsigned_decimal(piece).value_or(0));
  return key;
}

// Newest first; a longer key wins over its own prefix.
bool newer(const std::vector<uint64_t>& a, const std::vector<uint64_t>& b) {
  for (size_t i = 0; i < a.size() && i < b.size(); ++i) {
    if (a[i] != b[i]) return a[i] > b[i];
  }
  return a.size() > b.size();
}

struct Wheel {
  std::string url;
  std::string sha256;  // as published, lower case; empty when the index gives none
};

bool wheel_for_this_platform(const std::string& filename) {
  return filename.ends_with(".whl") && filename.find(kPlatformFamily) != std::string::npos &&
         filename.find(kPlatformMachine) != std::string::npos;
}

std::optional<Wheel> pick_wheel(const Json& releases) {
  std::vector<std::string> keys;
  for (const auto& [version, files] : releases.items()) {
    if (version.starts_with(kReleasePrefix)) keys.push_back(version);
  }
  std::stable_sort(keys.begin(), keys.end(), [](const std::string& a, const std::string& b) {
    return newer(version_key(a), version_key(b));
  });
  for (const std::string& version : keys) {
    const Json& files = releases.at(version);
    if (!files.is_array()) continue;
    for (const Json& file : files) {
      if (!file.is_object()) continue;
      auto filename = file.find("filename");
      if (filename == file.end() || !filename->is_string() ||
          !wheel_for_this_platform(filename->get<std::string>()))
        continue;
      Wheel wheel;
      if (auto url = file.find("url"); url != file.end() && url->is_string())
        wheel.url = url->get<std::string>();
      if (auto digests = file.find("digests"); digests != file.end() && digests->is_object()) {
        if (auto sha = digests->find("sha256"); sha != digests->end() && sha->is_string())
          wheel.sha256 = text::ascii_to_lower(sha->get<std::string>());
      }
      return wheel;
    }
  }
  return std::nullopt;
}

Wheel resolve_wheel(std::string_view package) {
  const std::string index = progress::service_address(kPackageIndexSetting);
  const Json answer =
      get_json(fmt::format("{}/pypi/{}/json", index, package), fmt::format("pypi json for {}", package));
  auto releases = answer.find("releases");
  if (!answer.is_object() || releases == answer.end() || !releases->is_object()) {
    throw Error::format("{}: no releases in pypi json", package);
  }
  std::optional<Wheel> wheel = pick_wheel(*releases);
  if (!wheel) throw Error::format("{}: no {}.* wheel for this platform", package, kReleasePrefix);
  return *wheel;
}

void check_wheel_digest(const fs::path& wheel, const Wheel& published) {
  if (published.sha256.empty()) {
    remove_quietly(wheel);
    throw Error::format("the package index publishes no SHA-256 digest for {}", published.url);
  }
  if (progress::sha256_hex(wheel) != published.sha256) {
    remove_quietly(wheel);
    throw Error::format("{} does not match the SHA-256 digest the package index publishes", wheel.native());
  }
}

size_t extract_libraries(const fs::path& wheel, const CudaRuntimePackage& package, const fs::path& folder) {
  const int fd = ::open(wheel.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) throw_os_error("open", wheel);
  ::close(fd);
  size_t written = 0;
  platform::for_each_archive_entry(
      wheel, platform::ArchiveFormat::zip,
      [&](const platform::ArchiveEntry& entry, platform::ArchiveEntryData& data) {
        const size_t slash = entry.path.rfind('/');
        const std::string_view base = slash == std::string::npos
                                          ? std::string_view(entry.path)
                                          : std::string_view(entry.path).substr(slash + 1);
        if (entry.type != platform::ArchiveEntryType::regular ||
            std::find(package.libraries.begin(), package.libraries.end(), base) == package.libraries.end())
          return;
        install_entry(data, folder, base);
        ++written;
      });
  return written;
}

std::string quoted_list(const std::vector<std::string_view>& names) {
  std::vector<std::string> quoted;
  for (std::string_view name : names) quoted.push_back(fmt::format("\"{}\"", name));
  return "[" + text::join(quoted, ", ") + "]";
}

}  // namespace

bool ensure_cuda_runtime(const fs::path& folder) {
  if (all_present(folder, kWantedFiles)) return true;
  fs::create_directories(folder);
  for (const CudaRuntimePackage& package : kCudaRuntimePackages) {
    if (all_present(folder, package.libraries)) continue;
    const Wheel wheel = with_context(fmt::format("resolve wheel for {}", package.name),
                                     [&] { return resolve_wheel(package.name); });
    const fs::path wheel_path = with_context(fmt::format("download {} wheel", package.name), [&] {
      fs::path path = private_download_dir() / fmt::format("zarn-{}.whl", package.name);
      progress::download_resumable(wheel.url, path, "cuda_runtime",
                                   fmt::format("Downloading CUDA runtime ({})", package.name));
      check_wheel_digest(path, wheel);
      return path;
    });
    const size_t written = with_context(fmt::format("extract libs from {} wheel", package.name),
                                        [&] { return extract_libraries(wheel_path, package, folder); });
    remove_quietly(wheel_path);
    if (written == 0) {
      throw Error::format("{} wheel contained none of {}", package.name, quoted_list(package.libraries));
    }
  }
  return all_present(folder, kWantedFiles);
}

// ---- CUDA plug-in ----

namespace {

std::string plugin_package() {
  return fmt::format("@zarn/plugin-cuda-{}", kPluginPlatform);
}

// The registry's sha512 integrity value of this version of the plug-in package, as raw bytes.
std::string published_plugin_digest(const std::string& registry) {
  const std::string url = fmt::format("{}/{}/{}", registry, plugin_package(), ZARN_VERSION);
  const Json metadata = get_json(url, fmt::format("the registry entry of {}", plugin_package()));
  const Json* integrity = nullptr;
  if (metadata.is_object()) {
    auto dist = metadata.find("dist");
    if (dist != metadata.end() && dist->is_object()) {
      auto it = dist->find("integrity");
      if (it != dist->end() && it->is_string()) integrity = &*it;
    }
  }
  const std::string value = integrity != nullptr ? integrity->get<std::string>() : "";
  std::optional<std::string> digest;
  if (value.starts_with("sha512-")) digest = decode_base64(std::string_view(value).substr(7));
  if (!digest || digest->size() != 64) throw Error::format("{} publishes no sha512 integrity value", url);
  return *digest;
}

// The name that an entry installs as: the component after its first "plugin" component, when that is a
// plain name.
std::optional<std::string> plugin_entry_name(std::string_view path) {
  const std::vector<std::string_view> parts = text::split(path, '/');
  for (size_t i = 0; i < parts.size(); ++i) {
    if (parts[i] != "plugin") continue;
    if (i + 1 >= parts.size()) return std::nullopt;
    const std::string_view name = parts[i + 1];
    if (name.empty() || name == "." || name == "..") return std::nullopt;
    return std::string(name);
  }
  return std::nullopt;
}

}  // namespace

fs::path install_cuda_plugin() {
  const std::string registry = progress::service_address(kPluginRegistrySetting);
  const std::string version = ZARN_VERSION;
  const std::string address =
      fmt::format("{}/{}/-/plugin-cuda-{}-{}.tgz", registry, plugin_package(), kPluginPlatform, version);
  const fs::path archive = private_download_dir() / fmt::format("zarn-plugin-cuda-{}.tgz", version);
  with_context(fmt::format("downloading CUDA plugin from {}", address), [&] {
    progress::download_resumable(address, archive, "cuda_plugin", "Downloading CUDA backend plugin");
    const std::string expected = published_plugin_digest(registry);
    if (platform::file_digest(archive, platform::DigestKind::sha512) != expected) {
      remove_quietly(archive);
      throw Error::format("{} does not match the sha512 digest the registry publishes", archive.native());
    }
  });
  const std::optional<fs::path> plugins = backend::plugins_dir();
  if (!plugins) throw Error("cannot resolve user data directory");
  fs::create_directories(*plugins);
  platform::for_each_archive_entry(
      archive, platform::ArchiveFormat::tar_gzip,
      [&](const platform::ArchiveEntry& entry, platform::ArchiveEntryData& data) {
        if (entry.type != platform::ArchiveEntryType::regular) return;
        if (std::optional<std::string> name = plugin_entry_name(entry.path))
          install_entry(data, *plugins, *name);
      });
  remove_quietly(archive);
  return *plugins;
}

}  // namespace zarn::main::commands
