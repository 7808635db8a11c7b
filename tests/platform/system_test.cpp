#include "platform/system.hpp"

#include <gtest/gtest.h>

#include <thread>

#include "base/error.hpp"
#include "platform/dynamic_library.hpp"
#include "support/env_override.hpp"

namespace zarn::platform {
namespace {

TEST(System, FactsAboutTheMachine) {
  EXPECT_GE(processor_count(), 1u);
  std::optional<MemoryInfo> memory = memory_info();
  ASSERT_TRUE(memory);
  EXPECT_GT(memory->total_bytes, 0u);
  EXPECT_LE(memory->available_bytes, memory->total_bytes);
  EXPECT_GT(current_pid(), 0);
}

TEST(System, AProcessorShareHoldsForItsThreadWhileItLives) {
  const unsigned machine = processor_count();
  {
    ProcessorShare outer(3);
    EXPECT_EQ(processor_count(), 3u);
    {
      ProcessorShare inner(0);
      EXPECT_EQ(processor_count(), 1u);
    }
    EXPECT_EQ(processor_count(), 3u);
    unsigned elsewhere = 0;
    std::thread([&] { elsewhere = processor_count(); }).join();
    EXPECT_EQ(elsewhere, machine);
  }
  EXPECT_EQ(processor_count(), machine);
}

TEST(System, Environment) {
  {
    zarn::testing::EnvOverride set("ZARN_TEST_SYSTEM", "a b");
    EXPECT_EQ(get_env("ZARN_TEST_SYSTEM"), "a b");
  }
  EXPECT_FALSE(get_env("ZARN_TEST_SYSTEM"));
}

TEST(DynamicLibrary, LoadsAndLooksUpSymbols) {
  DynamicLibrary libm = DynamicLibrary::open("libm.so.6");
  auto* cosine = libm.function<double(double)>("cos");
  EXPECT_EQ(cosine(0.0), 1.0);
  EXPECT_FALSE(libm.symbol("zarn_no_such_symbol"));
  EXPECT_THROW(libm.function<void()>("zarn_no_such_symbol"), Error);
  EXPECT_THROW(DynamicLibrary::open("libzarn-no-such-library.so"), Error);
}

}  // namespace
}  // namespace zarn::platform
