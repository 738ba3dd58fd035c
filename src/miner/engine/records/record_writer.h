/*
 * Declares the JSON writers for statistics, found addresses and benchmark rows, plus helpers that
 * write one key and its value into an open JsonTextWriter object.
 */
#pragma once

#include <string>
#include <vector>

#include "miner/engine/records/json_text_writer.h"
#include "miner/engine/records/miner_records.h"

namespace corvanite {

std::string write_mining_stats(const MiningStats& stats);
void write_found_address(const FoundAddress& found, std::string& out);
std::string write_benchmark_rows(const std::vector<BenchmarkRow>& rows);

void write_power_percent_field(JsonTextWriter& writer, std::uint8_t power_percent);
void write_cpu_usage_field(JsonTextWriter& writer, std::optional<float> cpu_usage);
void write_cpu_brand_field(JsonTextWriter& writer, const std::string& cpu_brand);

}  // namespace corvanite
