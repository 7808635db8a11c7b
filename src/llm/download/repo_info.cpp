#include <fmt/core.h>

#include <chrono>

#include "base/error.hpp"
#include "base/json.hpp"
#include "llm/download.hpp"
#include "llm/fetch_model.hpp"
#include "platform/http_client.hpp"

namespace zarn::prose_compress::llm::loader {
namespace {

constexpr std::chrono::seconds kConnectTimeout{30};
constexpr std::chrono::seconds kRequestTimeout{60};

}  // namespace

RepoInfo repo_info(std::string_view repo) {
  const std::string url = fmt::format("{}/api/models/{}", progress::service_address(kModelHubSetting), repo);
  const platform::HttpClient client(kConnectTimeout);
  const platform::HttpResponse response = with_context(
      fmt::format("GET {}", url), [&] { return client.send({.url = url, .timeout = kRequestTimeout}); });
  if (response.status < 200 || response.status > 299)
    throw Error::format("the model hub answered {} for {}", response.status, repo);
  const std::optional<Json> info = json::try_parse(response.body);
  if (!info || !info->is_object() || !info->contains("sha") || !(*info)["sha"].is_string())
    throw Error::format("the model hub gave no commit for {}", repo);
  RepoInfo result{.sha = (*info)["sha"].get<std::string>(), .sha256 = {}};
  if (const auto siblings = info->find("siblings"); siblings != info->end() && siblings->is_array()) {
    for (const Json& file : *siblings) {
      if (!file.is_object() || !file.contains("rfilename") || !file["rfilename"].is_string()) continue;
      const auto lfs = file.find("lfs");
      if (lfs == file.end() || !lfs->is_object() || !lfs->contains("sha256") || !(*lfs)["sha256"].is_string())
        continue;
      result.sha256[file["rfilename"].get<std::string>()] = (*lfs)["sha256"].get<std::string>();
    }
  }
  return result;
}

}  // namespace zarn::prose_compress::llm::loader
