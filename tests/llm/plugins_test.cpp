// Finding the model library's plug-ins and the GPU runtime they need, with stand-in libraries.

#include "llm/backend/plugins.hpp"

#include <gtest/gtest.h>

#include <fstream>

#include "support/env_override.hpp"
#include "support/log_capture.hpp"
#include "support/sandbox.hpp"

namespace zarn::prose_compress::llm::backend {
namespace {

using testing::TempDir;

class Plugins : public ::testing::Test {
protected:
  fs::path plugins() const { return data_.path() / "zarn" / "plugins"; }
  void add(std::string_view name) const {
    fs::create_directories(plugins());
    fs::copy_file(ZARN_PLUGIN_TRAP, plugins() / name);
  }

  TempDir data_;
  testing::EnvOverride xdg_{"XDG_DATA_HOME", data_.path().string()};
};

TEST_F(Plugins, TheGpuRuntimeIsPreloadedInItsOrderBeforeThePlugins) {
  for (const char* name : {"libcublas.so.12", "libcublasLt.so.12", "LIBCUDART.so.12", "readme.txt"})
    add(name);
  testing::LogCapture logs;
  register_plugins(std::nullopt, plugins_dir());
  std::vector<std::string> preloaded;
  for (const std::string& line : logs.messages(log::Level::info)) {
    if (line.starts_with("preloaded bundled CUDA runtime: ")) preloaded.push_back(fs::path(line).filename());
  }
  EXPECT_EQ(preloaded, (std::vector<std::string>{"LIBCUDART.so.12", "libcublasLt.so.12", "libcublas.so.12"}));
}

TEST_F(Plugins, TheScanFindsTheCudaPluginAndWhetherItLoads) {
  EXPECT_EQ(scan_llm_runtime().gpu_offload, GpuOffload::none_found) << "no plugins folder";
  add("libggml-cpu-x64.so");
  EXPECT_EQ(scan_llm_runtime().gpu_offload, GpuOffload::none_found) << "a CPU plug-in is no GPU offload";

  add("libggml-cuda.so");
  LlmRuntimeScan scan = scan_llm_runtime();
  EXPECT_GT(scan.backend_count, 0U) << "the CPU back end next to the program";
  EXPECT_FALSE(scan.cpu_backend);
  EXPECT_EQ(scan.cuda_plugin, plugins() / "libggml-cuda.so");
  EXPECT_EQ(scan.gpu_offload, GpuOffload::loads);

  std::ofstream(plugins() / "libggml-cuda.so", std::ios::trunc) << "not a library";
  scan = scan_llm_runtime();
  EXPECT_EQ(scan.gpu_offload, GpuOffload::not_loading);
  ASSERT_TRUE(scan.cuda_plugin_error);
  EXPECT_NE(scan.cuda_plugin_error->find("libggml-cuda.so"), std::string::npos) << *scan.cuda_plugin_error;
}

TEST_F(Plugins, TheCpuPluginNextToTheProgramIsChecked) {
  CpuBackendCheck check = check_cpu_backend_library();
  ASSERT_TRUE(check.path);
  EXPECT_EQ(check.path->filename(), "libggml-cpu-x64.so");
  EXPECT_FALSE(check.diagnostic);
}

}  // namespace
}  // namespace zarn::prose_compress::llm::backend
