#pragma once

#include <mutex>
#include <vector>

#include "miner/engine/records/miner_records.h"

namespace corvanite {

// Every address found since the current search started; taken alone, never with another lock.
struct FoundList {
  std::mutex mutex;
  std::vector<FoundAddress> items;
};

}  // namespace corvanite
