// One derived address against a full session of 512 targets: the per-address cost the workers pay.
#include <benchmark/benchmark.h>

#include <random>

#include "miner/pattern/pattern_compiler.h"
#include "miner/pattern/target_matcher.h"

namespace corvanite {
namespace {

// 64 characters, so rng() % 64 picks each one with equal probability.
constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";

std::string random_text(std::mt19937_64& rng, std::size_t length) {
  std::string text;
  for (std::size_t i = 0; i < length; ++i) text.push_back(kAlphabet[rng() % 64]);
  return text;
}

// Fixed seed 7, so every run compiles the same 512 targets. Mask patterns get the "UQ" prefix. A
// compile error is thrown, which aborts the benchmark.
std::vector<CompiledTarget> targets_for(PatternMode mode, bool case_sensitive, std::size_t length) {
  std::mt19937_64 rng(7);
  std::vector<PatternTargetInput> inputs(512);
  for (std::size_t i = 0; i < inputs.size(); ++i) {
    inputs[i].id = std::to_string(i);
    inputs[i].pattern = mode == PatternMode::Mask ? "UQ" + random_text(rng, length) : random_text(rng, length);
    inputs[i].patternMode = mode;
    inputs[i].caseSensitive = case_sensitive;
  }
  auto compiled = compile_targets(inputs);
  if (!compiled.ok()) throw std::runtime_error(compiled.error());
  return std::move(*compiled);
}

void BM_Match512(benchmark::State& state) {
  // Arguments: pattern mode (cast from its number), case sensitivity (non-zero means
  // case-sensitive) and pattern length.
  auto mode = static_cast<PatternMode>(state.range(0));
  auto targets = targets_for(mode, state.range(1) != 0, static_cast<std::size_t>(state.range(2)));
  std::mt19937_64 rng(11);
  std::vector<std::string> addresses;
  // 256 fixed 48-character addresses ("UQ" plus 46 characters) from seed 11, built outside the
  // timed loop.
  for (int i = 0; i < 256; ++i) addresses.push_back("UQ" + random_text(rng, 46));
  std::size_t next = 0;
  for (auto _ : state) {
    // Masking with 255 cycles through the 256 addresses without a bounds check.
    const std::string& address = addresses[next++ & 255];
    bool any = false;
    for (const auto& target : targets) {
      // Stops at the first matching target, so an address that matches early costs less than one
      // that scans all 512.
      if (target_matches(target, address)) {
        any = true;
        break;
      }
    }
    benchmark::DoNotOptimize(any);
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()));
  state.SetLabel(std::string(pattern_mode_name(mode)) + (state.range(1) ? " case-sensitive" : " any-case"));
}

BENCHMARK(BM_Match512)
    ->ArgNames({"mode", "case", "len"})
    ->Args({0, 1, 6})
    ->Args({0, 0, 6})
    ->Args({1, 1, 6})
    ->Args({2, 1, 6})
    ->Args({2, 0, 6})
    ->Args({3, 1, 6});

}  // namespace
}  // namespace corvanite
