#pragma once

#include <memory>
#include <mutex>
#include <optional>
#include <shared_mutex>
#include <string>

#include "miner/engine/search/found_list.h"
#include "miner/engine/search/miner_session.h"
#include "miner/engine/search/search_worker.h"
#include "platform/os/named_thread.h"
#include "platform/os/system_information.h"

namespace corvanite {

// The current search and its two threads, replaced together by start_mining.
struct MinerControl {
  SessionRef session;
  std::optional<NamedThread> generator_thread;
  std::optional<NamedThread> monitor_thread;
  std::optional<std::string> last_error;
};

// The application's one managed state. Lock order where two are held: miner, then system_info,
// then cpu_brand; found_list and wordlist are always taken alone. std::mutex has no poisoned state.
struct AppState {
  struct Wordlist {
    std::shared_mutex lock;
    WordlistRef list;
  } wordlist;
  struct Miner {
    std::mutex lock;
    MinerControl control;
  } miner;
  std::shared_ptr<FoundList> found_list = std::make_shared<FoundList>();
  struct CpuBrand {
    std::mutex lock;
    std::string text;
  } cpu_brand;
  struct SystemInfo {
    std::mutex lock;
    SystemLoadSampler sampler;
  } system_info;
};

}  // namespace corvanite
