/*
 * Checks the JSON text written for mining stats, found addresses and benchmark rows, and checks
 * that cloning a found address gives an independent copy. The exact expected strings fix both key
 * order and number formatting, so a reordered field or a changed default shows up as a text
 * mismatch.
 */
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <limits>

#include "miner/engine/records/record_writer.h"

namespace corvanite {
namespace {

TEST(WriteMiningStats, ExactTextInDeclaredOrder) {
  // paused and lastError are left unset here, so they must come out as their defaults, false and
  // null.
  MiningStats stats;
  stats.running = true;
  stats.rawAttempts = 1024;
  stats.basicAttempts = 4;
  stats.fullAttempts = 3;
  stats.rawPerSec = 2048.0;
  stats.attemptsPerSec = 0.0;
  stats.elapsedMs = 500;
  stats.threads = 8;
  stats.batchSize = 4096;
  stats.powerPercent = 100;
  stats.cpuUsage = 23.4f;
  // The brand holds a quote, a tab and a backslash to check escaping.
  stats.cpuBrand = "AMD \"EPYC\"\t\\";
  EXPECT_EQ(write_mining_stats(stats),
            R"({"running":true,"paused":false,"rawAttempts":1024,"basicAttempts":4,"fullAttempts":3,)"
            R"("rawPerSec":2048.0,"attemptsPerSec":0.0,"elapsedMs":500,"threads":8,"batchSize":4096,)"
            R"("powerPercent":100,"cpuUsage":23.4,"cpuBrand":"AMD \"EPYC\"\t\\","lastError":null})");
}

TEST(WriteMiningStats, AbsentOrNonFiniteValuesAreNull) {
  MiningStats stats;
  stats.rawPerSec = std::numeric_limits<double>::infinity();
  stats.lastError = "never written";  // nothing sets it; still the key stays
  for (std::optional<float> usage :
       {std::optional<float>{}, std::optional<float>(std::numeric_limits<float>::quiet_NaN()),
        std::optional<float>(std::numeric_limits<float>::infinity())}) {
    stats.cpuUsage = usage;
    // The output is parsed back rather than compared as text, because only the null fields and the
    // key count matter here.
    auto parsed = nlohmann::json::parse(write_mining_stats(stats));
    EXPECT_TRUE(parsed["cpuUsage"].is_null());
    EXPECT_TRUE(parsed["rawPerSec"].is_null());
    // Fourteen keys in every case, because null values are written rather than dropped.
    EXPECT_EQ(parsed.size(), 14u);
  }
}

TEST(WriteFoundAddress, ExactTextAndNullTargetId) {
  FoundAddress found;
  found.address = "UQAbc";
  found.mnemonic = {"abandon", "zoo"};
  found.targetId = "t\n1";
  found.foundTargets = 1;
  found.totalTargets = 2;
  found.attempts = 77;
  found.rawAttempts = 19712;
  found.elapsedMs = 12;
  found.workerId = 3;
  // write_found_address appends, so the leading "[" must stay in front of the object.
  std::string out = "[";
  write_found_address(found, out);
  // walletId is never set by the test, so its expected value is the record's default.
  EXPECT_EQ(out, R"([{"address":"UQAbc","mnemonic":["abandon","zoo"],"targetId":"t\n1","foundTargets":1,)"
                 R"("totalTargets":2,"attempts":77,"rawAttempts":19712,"elapsedMs":12,"workerId":3,)"
                 R"("walletId":2147483409})");

  found.targetId.reset();
  std::string second;
  write_found_address(found, second);
  EXPECT_NE(second.find(R"("targetId":null)"), std::string::npos);
}

TEST(WriteBenchmarkRows, EmptyAndFilledArrays) {
  EXPECT_EQ(write_benchmark_rows({}), "[]");
  // The aggregate order is threads, batchSize, rawAttempts, basicAttempts, fullAttempts,
  // rawPerSec, attemptsPerSec, elapsedMs.
  BenchmarkRow a{1, 1024, 100, 2, 2, 50.0, 1.25, 2000};
  BenchmarkRow b{2, 4096, 0, 0, 0, 0.0, 0.0, 2001};
  EXPECT_EQ(write_benchmark_rows({a, b}),
            R"([{"threads":1,"batchSize":1024,"rawAttempts":100,"basicAttempts":2,"fullAttempts":2,)"
            R"("rawPerSec":50.0,"attemptsPerSec":1.25,"elapsedMs":2000},)"
            R"({"threads":2,"batchSize":4096,"rawAttempts":0,"basicAttempts":0,"fullAttempts":0,)"
            R"("rawPerSec":0.0,"attemptsPerSec":0.0,"elapsedMs":2001}])");
}

TEST(CloneFoundAddress, DeepCopyOutlivesTheOriginal) {
  auto original = std::make_unique<FoundAddress>();
  original->address = std::string(48, 'A');
  original->mnemonic = std::vector<std::string>(24, "abandon");
  original->targetId = "default";
  original->workerId = 5;
  FoundAddress copy = clone_found_address(*original);
  // Different mnemonic buffers show the vector was copied, not shared.
  EXPECT_NE(copy.mnemonic.data(), original->mnemonic.data());
  // Destroying the original before reading the copy catches any reference left pointing into it.
  original.reset();
  EXPECT_EQ(copy.address, std::string(48, 'A'));
  EXPECT_EQ(copy.mnemonic.size(), 24u);
  EXPECT_EQ(copy.mnemonic[23], "abandon");
  EXPECT_EQ(copy.targetId, "default");
  EXPECT_EQ(copy.workerId, 5u);
  EXPECT_EQ(copy.walletId, 2147483409u);
}

}  // namespace
}  // namespace corvanite
