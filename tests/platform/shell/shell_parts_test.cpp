/*
 * Tests small pieces of the shell: choosing a CPU brand string, serving embedded assets and their
 * content types, the per-launch invoke key and its comparison, application data paths, and running
 * a body on a thread with a chosen stack size.
 */
#include <gtest/gtest.h>

#include <cstdlib>

#include "config/app_configuration.h"
#include "config/embedded_assets.h"
#include "main/cpu_brand.h"
#include "platform/shell/asset_response.h"
#include "platform/shell/invoke_key.h"
#include "platform/shell/path_commands.h"
#include "platform/shell/script_interface.h"
#include "platform/os/stack_thread.h"

namespace corvanite {
namespace {

TEST(CpuBrand, FirstNonEmptyRuleWins) {
  // The first non-empty candidate is returned unchanged, including its spaces.
  EXPECT_EQ(pick_cpu_brand("  AMD Ryzen 9  ", "Intel64 Family 6", 16), "  AMD Ryzen 9  ");
  EXPECT_EQ(pick_cpu_brand("", std::string(" Intel64 Family 6 "), 16), " Intel64 Family 6 ");
  // With both strings empty the text falls back to the logical CPU count.
  EXPECT_EQ(pick_cpu_brand("", std::string(""), 16), "16 logical CPUs");
  EXPECT_EQ(pick_cpu_brand("", std::nullopt, 3), "3 logical CPUs");
}

TEST(CpuBrand, ProcessorIdentifierThatIsNotTextCountsAsUnset) {
  // "\xc3\x28" is not valid UTF-8, so the whole value counts as unset.
  setenv("PROCESSOR_IDENTIFIER", "x86 \xc3\x28", 1);
  EXPECT_EQ(processor_identifier_from_environment(), std::nullopt);
  setenv("PROCESSOR_IDENTIFIER", "Intel64 Family 6 Model 85 \xc2\xae", 1);
  EXPECT_EQ(processor_identifier_from_environment(), "Intel64 Family 6 Model 85 \xc2\xae");
  unsetenv("PROCESSOR_IDENTIFIER");
  EXPECT_EQ(processor_identifier_from_environment(), std::nullopt);
}

TEST(AssetResponse, ServesTheEmbeddedPagesWithTheirTypes) {
  const auto table = config::embedded_assets();
  // Builds without an embedded interface skip the test rather than failing.
  if (table.empty()) GTEST_SKIP() << "no interface build embedded";
  auto index = platform::asset_response(table, "/");
  EXPECT_EQ(index.status, 200);
  EXPECT_EQ(index.content_type, "text/html; charset=utf-8");
  EXPECT_NE(std::string(index.body.begin(), index.body.end()).find("Corvanite Address Generator"), std::string::npos);
  // The query string is ignored when finding the asset.
  EXPECT_EQ(platform::asset_response(table, "/index.html?x=1").status, 200);
  for (const auto& asset : table) {
    const auto r = platform::asset_response(table, asset.path);
    EXPECT_EQ(r.status, 200) << asset.path;
    EXPECT_EQ(r.body.size(), asset.size) << asset.path;
  }
  EXPECT_EQ(platform::asset_response(table, "/missing.js").status, 404);
  // A path climbing with ".." is not resolved to index.html.
  EXPECT_EQ(platform::asset_response(table, "/../index.html").status, 404);
}

TEST(AssetResponse, ContentTypes) {
  EXPECT_EQ(platform::content_type_for("/assets/index-x.js"), "text/javascript; charset=utf-8");
  // The extension matches regardless of case.
  EXPECT_EQ(platform::content_type_for("/assets/index-x.CSS"), "text/css; charset=utf-8");
  EXPECT_EQ(platform::content_type_for("/corvanite.png"), "image/png");
  EXPECT_EQ(platform::content_type_for("/LICENSE"), "application/octet-stream");
}

TEST(InvokeKey, FreshPerLaunchAndComparedWhole) {
  const auto a = platform::make_invoke_key(), b = platform::make_invoke_key();
  EXPECT_EQ(a.size(), 64u);
  EXPECT_NE(a, b);
  EXPECT_TRUE(platform::invoke_key_equals(a, a));
  EXPECT_FALSE(platform::invoke_key_equals(a, a.substr(0, 63)));
  // Two empty keys never compare equal, so an empty key matches nothing.
  EXPECT_FALSE(platform::invoke_key_equals("", ""));
  const auto script = platform::script_interface_source(a, {"corvanite://localhost"});
  EXPECT_NE(script.find("'" + a + "'"), std::string::npos);
  // The placeholder is replaced by the quoted key.
  EXPECT_EQ(script.find("@KEY@"), std::string::npos);
}

TEST(PathCommands, AppDataIsTheRoamingFolderUnderTheBundleIdentifier) {
  setenv("XDG_DATA_HOME", "/tmp/corvanite-path-test", 1);
  platform::PathCommands paths(std::string(config::kBundleIdentifier));
  // The numeric directory 14 and the name "AppData" select the same folder; 0 and 99 select none.
  EXPECT_EQ(paths.base_directory(14), "/tmp/corvanite-path-test/com.corvanite.address-generator");
  EXPECT_EQ(paths.base_directory("AppData"), "/tmp/corvanite-path-test/com.corvanite.address-generator");
  EXPECT_EQ(paths.base_directory(0), std::nullopt);
  EXPECT_EQ(paths.base_directory(99), std::nullopt);
  std::string joined;
  // join answers with the joined path as a JSON string.
  paths.invoke("join", {{"paths", {"/a/b", "corvanite.vault"}}}, nullptr,
               platform::Reply([&](bool, std::string body) { joined = body; }));
  EXPECT_EQ(joined, "\"/a/b/corvanite.vault\"");
}

TEST(StackThread, RunsTheBodyOnAThreadWithTheRequestedStack) {
  std::size_t depth_reached = 0;
  // 6 MiB of frames fit in 8 MiB but not in a default 8 MiB-minus-guard main-thread-sized budget twice.
  const auto failure = platform::run_on_thread_with_stack(8u * 1024 * 1024, [&] {
    // A 6 MiB local array is written at both ends so the full range of the stack is touched;
    // volatile keeps the writes.
    volatile char big[6 * 1024 * 1024];
    big[0] = 1;
    big[sizeof(big) - 1] = 2;
    // big[0] is 1, so depth_reached is 6 MiB + 1 - 1 = 6 MiB, which is read through volatile so
    // the array is not optimised away.
    depth_reached = sizeof(big) + big[0] - 1;
  });
  EXPECT_FALSE(failure.has_value());
  EXPECT_EQ(depth_reached, 6u * 1024 * 1024);
}

}  // namespace
}  // namespace corvanite
