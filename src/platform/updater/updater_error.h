#pragma once

#include <stdexcept>
#include <string>

namespace corvanite::updater {

// Every failure of the updater carries the exact text the interface shows.
class UpdaterError : public std::runtime_error {
 public:
  explicit UpdaterError(const std::string& text) : std::runtime_error(text) {}
};

}  // namespace corvanite::updater
