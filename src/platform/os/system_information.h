#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace corvanite {

// Logical processors the operating system reports; 0 when it reports none.
std::size_t logical_processor_count();

// The processor's brand text, or "" when the system does not tell.
std::string processor_brand_text();

// Global processor load between its two latest refreshes.
class SystemLoadSampler {
 public:
  SystemLoadSampler();
  // Reads the system's busy and idle time counters.
  void refresh();
  // 100 minus the idle percentage of all processors between the two latest refreshes, in 0..100;
  // 0 until two refreshes have been made.
  float global_load() const;

 private:
  struct Times {
    std::uint64_t idle = 0;
    std::uint64_t total = 0;
  };
  static std::optional<Times> read_times();
  Times previous_{};
  Times latest_{};
  int refreshes_ = 0;
};

}  // namespace corvanite
