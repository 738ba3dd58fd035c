#pragma once

#include <string>
#include <string_view>

namespace corvanite {

// Application-wide events: the desktop shell and the headless command host both implement it.
class EventEmitter {
 public:
  virtual ~EventEmitter() = default;
  // Sends `payload` (JSON text) under `name` to every listener; false when it could not.
  virtual bool emit(std::string_view name, std::string payload) = 0;
};

inline constexpr std::string_view kStatsEvent = "miner://stats";
inline constexpr std::string_view kFoundEvent = "miner://found";

}  // namespace corvanite
