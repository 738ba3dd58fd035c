// The application's folder and a search's keep-awake requests on Windows, through the real system calls.
#include <gtest/gtest.h>

#include <windows.h>

#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "import_hook.h"
#include "main/app_data.h"
#include "main/mining_commands.h"
#include "miner/engine/derivation/mnemonic_wordlist.h"
#include "platform/os/app_data_folder.h"
#include "platform/os/keep_awake.h"

namespace corvanite {
namespace {

using corvanite::testing::ImportHook;

TEST(AppDataDir, IsTheRoamingFolderJoinedWithTheBundleIdentifier) {
  const auto folder = platform::roaming_app_data_folder();
  ASSERT_TRUE(folder);
  const auto dir = app_data_dir();
  ASSERT_TRUE(dir);
  EXPECT_EQ(dir->native(), folder->native() + L"\\com.corvanite.address-generator");
  EXPECT_EQ(vault_file_path()->parent_path(), *dir);
}

// g_mutex guards g_calls because recording_state runs on whichever thread asks Windows for an
// execution state, the main thread and the generator alike.
std::mutex g_mutex;
// Each entry holds the calling thread's id and the flags it passed, kept in call order.
std::vector<std::pair<DWORD, EXECUTION_STATE>> g_calls;
using SetThreadExecutionStateFn = EXECUTION_STATE(WINAPI*)(EXECUTION_STATE);
// Set from the hook once it is installed; recording_state forwards every call to it so the system
// still receives each request.
SetThreadExecutionStateFn g_real = nullptr;

EXECUTION_STATE WINAPI recording_state(EXECUTION_STATE flags) {
  {
    std::lock_guard lock(g_mutex);
    g_calls.emplace_back(GetCurrentThreadId(), flags);
  }
  return g_real(flags);
}

// A minimal app for start_mining that acts as its own emitter through shared_from_this, which
// needs it owned by a shared_ptr (hence make_shared below), and drops every event.
class QuietApp : public AppHandle, public EventEmitter, public std::enable_shared_from_this<QuietApp> {
 public:
  std::shared_ptr<EventEmitter> emitter() override { return shared_from_this(); }
  void show_and_focus_main_window() override {}
  bool emit(std::string_view, std::string) override { return true; }
};

TEST(SearchKeepAwake, ASearchAsksWindowsToStayAwakeAndStopWithdrawsIt) {
  ImportHook hook("kernel32.dll", "SetThreadExecutionState", reinterpret_cast<void*>(&recording_state));
  ASSERT_TRUE(hook.installed());
  g_real = hook.original<SetThreadExecutionStateFn>();
  // With no backend the requests go to SetThreadExecutionState itself, which is the call the hook
  // records.
  install_keep_awake_backend(nullptr);

  AppState state;
  auto words = build_mnemonic_wordlist(std::vector<std::string>(2048, "abandon"));
  ASSERT_TRUE(words.list) << words.error;
  state.wordlist.list = words.list;
  auto app = std::make_shared<QuietApp>();
  MinerConfig config;
  // Eight 'z' characters are not expected to match while the test runs, so the search is still
  // going when stop_mining is called.
  config.pattern = "zzzzzzzz";  // not found while the test runs
  config.threads = 1;
  config.batchSize = 1;

  const DWORD main_thread = GetCurrentThreadId();
  auto started = start_mining(*app, state, config);
  ASSERT_TRUE(started.ok()) << started.error();
  // stop_mining only asks the threads to end. Joining both before reading g_calls makes sure the
  // generator's final withdrawal has been recorded.
  stop_mining(state);
  state.miner.control.monitor_thread->join();
  state.miner.control.generator_thread->join();

  std::lock_guard lock(g_mutex);
  std::vector<EXECUTION_STATE> on_main, elsewhere;
  // Calls are split by thread id. 0x80000000 is ES_CONTINUOUS alone, which withdraws a request;
  // 0x80000003 adds ES_SYSTEM_REQUIRED and ES_DISPLAY_REQUIRED.
  for (const auto& [thread, flags] : g_calls) (thread == main_thread ? on_main : elsewhere).push_back(flags);
  // start_mining first withdraws any earlier search's request, then makes its own; stop withdraws it.
  EXPECT_EQ(on_main, (std::vector<EXECUTION_STATE>{0x80000000u, 0x80000003u, 0x80000000u}));
  // The generator withdraws its own thread's request as it ends.
  EXPECT_EQ(elsewhere, std::vector<EXECUTION_STATE>{0x80000000u});
}

}  // namespace
}  // namespace corvanite
