/*
 * Serialises mining statistics, found-address records and benchmark rows as JSON text through
 * JsonTextWriter, writing camelCase keys in a fixed order. The statistics and benchmark writers
 * build and return their own string. write_found_address writes into a string the caller owns, so
 * the caller chooses its reservation. The three field helpers take an already open writer and emit
 * one key with its value; the statistics writer uses them, and the header exposes them to other
 * writers.
 */
#include "miner/engine/records/record_writer.h"

namespace corvanite {

namespace {
// This is only a starting reservation; longer output simply grows the string.
constexpr std::size_t kInitialCapacity = 128;
}

void write_power_percent_field(JsonTextWriter& writer, std::uint8_t power_percent) {
  writer.key("powerPercent");
  // Widening to std::uint64_t selects the writer's unsigned 64-bit value overload for the byte.
  writer.value(static_cast<std::uint64_t>(power_percent));
}

void write_cpu_usage_field(JsonTextWriter& writer, std::optional<float> cpu_usage) {
  writer.key("cpuUsage");
  writer.value(cpu_usage);
}

void write_cpu_brand_field(JsonTextWriter& writer, const std::string& cpu_brand) {
  writer.key("cpuBrand");
  writer.value(std::string_view(cpu_brand));
}

std::string write_mining_stats(const MiningStats& stats) {
  std::string out;
  out.reserve(kInitialCapacity);
  JsonTextWriter w(out);
  w.begin_object();
  w.key("running");
  w.value(stats.running);
  w.key("paused");
  w.value(stats.paused);
  w.key("rawAttempts");
  w.value(stats.rawAttempts);
  w.key("basicAttempts");
  w.value(stats.basicAttempts);
  w.key("fullAttempts");
  w.value(stats.fullAttempts);
  w.key("rawPerSec");
  w.value(stats.rawPerSec);
  w.key("attemptsPerSec");
  w.value(stats.attemptsPerSec);
  w.key("elapsedMs");
  w.value(stats.elapsedMs);
  w.key("threads");
  w.value(stats.threads);
  w.key("batchSize");
  w.value(stats.batchSize);
  write_power_percent_field(w, stats.powerPercent);
  write_cpu_usage_field(w, stats.cpuUsage);
  write_cpu_brand_field(w, stats.cpuBrand);
  w.key("lastError");
  w.value(stats.lastError);
  w.end_object();
  return out;
}

// The mnemonic goes out as a JSON array with one string per word, followed by the numeric progress
// fields.
void write_found_address(const FoundAddress& found, std::string& out) {
  JsonTextWriter w(out);
  w.begin_object();
  w.key("address");
  w.value(std::string_view(found.address));
  w.key("mnemonic");
  w.begin_array();
  for (const auto& word : found.mnemonic) w.value(std::string_view(word));
  w.end_array();
  w.key("targetId");
  w.value(found.targetId);
  w.key("foundTargets");
  w.value(found.foundTargets);
  w.key("totalTargets");
  w.value(found.totalTargets);
  w.key("attempts");
  w.value(found.attempts);
  w.key("rawAttempts");
  w.value(found.rawAttempts);
  w.key("elapsedMs");
  w.value(found.elapsedMs);
  w.key("workerId");
  w.value(found.workerId);
  w.key("walletId");
  // walletId is widened to std::uint64_t before writing, just as powerPercent is.
  w.value(static_cast<std::uint64_t>(found.walletId));
  w.end_object();
}

std::string write_benchmark_rows(const std::vector<BenchmarkRow>& rows) {
  std::string out;
  out.reserve(kInitialCapacity);
  JsonTextWriter w(out);
  // An empty rows vector still produces a valid empty JSON array.
  w.begin_array();
  for (const auto& row : rows) {
    w.begin_object();
    w.key("threads");
    w.value(row.threads);
    w.key("batchSize");
    w.value(row.batchSize);
    w.key("rawAttempts");
    w.value(row.rawAttempts);
    w.key("basicAttempts");
    w.value(row.basicAttempts);
    w.key("fullAttempts");
    w.value(row.fullAttempts);
    w.key("rawPerSec");
    w.value(row.rawPerSec);
    w.key("attemptsPerSec");
    w.value(row.attemptsPerSec);
    w.key("elapsedMs");
    w.value(row.elapsedMs);
    w.end_object();
  }
  w.end_array();
  return out;
}

}  // namespace corvanite
