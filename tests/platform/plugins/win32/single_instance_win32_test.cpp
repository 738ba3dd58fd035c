/*
 * Tests the Windows single-instance hand-over. A first SingleInstancePlugin owns a hidden window
 * found by class "<id>-sic" and title "<id>-siw". A second process is started from a helper binary
 * inside a directory with a Unicode name, and it passes its working directory and arguments to
 * that window. The test thread pumps messages while the helper runs, because the window belongs to
 * that thread. Further cases check that WM_COPYDATA under other ids is answered with 1 and
 * ignored, that the window goes away with the plugin, and that a mutex "<id>-sim" held without a
 * window leaves a launch running without creating one.
 */
#include <gtest/gtest.h>

#include <windows.h>

#include <filesystem>
#include <string>
#include <vector>

#include "../fake_shell.h"
#include "platform/os/wide_text.h"
#include "platform/plugins/single_instance_plugin.h"

namespace corvanite::platform {
namespace {

// The dwData value these tests treat as the hand-over's own id; the neighbouring values used below
// are expected to be ignored.
constexpr ULONG_PTR kHandOver = 1542;

// Records how often the callback ran and the last arguments and directory it received.
struct Received {
  int calls = 0;
  std::vector<std::string> args;
  std::string cwd;
  // The lambda captures this, so the Received object must outlive any plugin that holds the
  // callback.
  SingleInstancePlugin::Callback callback() {
    return [this](const std::vector<std::string>& a, const std::string& c) {
      ++calls;
      args = a;
      cwd = c;
    };
  }
};

// The process id keeps window and mutex names apart when two copies of this test run at the same
// time.
std::string unique_id(const char* what) {
  return std::string("com.corvanite.") + what + "-" + std::to_string(GetCurrentProcessId());
}

// Yields nullptr when no live plugin of this id holds a window.
HWND hand_over_window(const std::string& id) {
  return FindWindowW(widen_utf8(id + "-sic").c_str(), widen_utf8(id + "-siw").c_str());
}

// n is the number of characters GetModuleFileNameW wrote, so the string takes only the path and
// not the rest of the buffer.
std::filesystem::path beside_this_test(const wchar_t* name) {
  wchar_t self[MAX_PATH];
  const DWORD n = GetModuleFileNameW(nullptr, self, MAX_PATH);
  return std::filesystem::path(std::wstring(self, n)).parent_path() / name;
}

// Serves this thread's messages, where the hand-over window lives, until the process ends.
bool pump_until_exit(HANDLE process) {
  // 30 seconds.
  const ULONGLONG deadline = GetTickCount64() + 30000;  // only so that a broken hand-over cannot hang
  for (;;) {
    MSG message;
    // Everything already queued is dispatched before waiting, because MsgWaitForMultipleObjects
    // only wakes for input that arrives after the queue was last checked.
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&message);
      DispatchMessageW(&message);
    }
    const ULONGLONG now = GetTickCount64();
    if (now >= deadline) return false;
    const DWORD woke =
        MsgWaitForMultipleObjects(1, &process, FALSE, static_cast<DWORD>(deadline - now), QS_ALLINPUT);
    // Index 0 means the process handle is signalled and the helper ended; index 1 means new
    // messages, so the loop dispatches them; a time-out or failure gives false.
    if (woke == WAIT_OBJECT_0) return true;
    if (woke != WAIT_OBJECT_0 + 1) return false;
  }
}

TEST(SingleInstanceWin32, SecondProcessHandsOverItsDirectoryAndArgumentsAndExitsZero) {
  const std::string id = unique_id("si-win32-hand-over");
  FakeShell shell(id);
  Received got;
  SingleInstancePlugin first(got.callback(), {"first"});
  int code = -1;
  // true means this launch goes on as the first instance and now owns the hand-over window.
  ASSERT_TRUE(first.setup(shell, code));

  // The directory name holds characters outside ASCII, including an emoji outside the BMP (a
  // surrogate pair in UTF-16), so the working directory must survive the UTF-16 to UTF-8
  // conversion.
  const std::filesystem::path dir = std::filesystem::temp_directory_path() /
                                    (L"corvanite si \u00e4\u20ac\U0001F600 " + std::to_wstring(GetCurrentProcessId()));
  std::filesystem::create_directories(dir);
  // The helper reads the bundle id from this variable; it inherits it because CreateProcessW is
  // given no environment block.
  ASSERT_TRUE(SetEnvironmentVariableW(L"CORVANITE_SI_TEST_ID", widen_utf8(id).c_str()));

  // The L"" prefix turns the build-supplied file name literal into a wide string through literal
  // concatenation.
  const std::filesystem::path helper = beside_this_test(L"" CORVANITE_SECOND_LAUNCH);
  // Covers a quoted argument with a space, an empty quoted argument, non-ASCII arguments and one
  // containing "|".
  std::wstring command_line =
      L"\"" + helper.native() + L"\" open \"x y\" \"\" Gr\u00fc\u00dfe \u65e5\u672c\u8a9e \U0001F600 a|b";
  STARTUPINFOW startup{};
  startup.cb = sizeof(startup);
  PROCESS_INFORMATION process{};
  // dir is passed as the working directory, so it is the directory the helper hands over.
  ASSERT_TRUE(CreateProcessW(helper.c_str(), command_line.data(), nullptr, nullptr, FALSE, 0, nullptr,
                             dir.c_str(), &startup, &process))
      << GetLastError();
  const bool ended = pump_until_exit(process.hProcess);
  // After the time-out the helper is killed; exit_code keeps 99 if reading it fails.
  if (!ended) TerminateProcess(process.hProcess, 99);
  DWORD exit_code = 99;
  GetExitCodeProcess(process.hProcess, &exit_code);
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);

  EXPECT_TRUE(ended);
  // The helper returns setup's code, or 4 if it went on as its own instance, so 0 here comes from
  // the plugin itself.
  EXPECT_EQ(exit_code, 0u);
  EXPECT_EQ(got.calls, 1);
  EXPECT_EQ(got.cwd, narrow_utf16(dir.native()));
  // "|" inside an argument splits it, as the hand-over text has it.
  EXPECT_EQ(got.args, (std::vector<std::string>{narrow_utf16(helper.native()), "open", "x y", "",
                                                "Gr\xc3\xbc\xc3\x9f" "e", "\xe6\x97\xa5\xe6\x9c\xac\xe8\xaa\x9e",
                                                "\xf0\x9f\x98\x80", "a", "b"}));
  std::error_code ec;
  std::filesystem::remove_all(dir, ec);
}

TEST(SingleInstanceWin32, TheHiddenWindowAnswersOtherCopyDataWithOneAndCallsNothing) {
  const std::string id = unique_id("si-win32-window");
  FakeShell shell(id);
  Received got;
  {
    SingleInstancePlugin first(got.callback(), {"first"});
    int code = -1;
    ASSERT_TRUE(first.setup(shell, code));
    const HWND window = hand_over_window(id);
    ASSERT_NE(window, nullptr);
    EXPECT_FALSE(IsWindowVisible(window));

    std::string data = SingleInstancePlugin::encode("C:\\work", {"C:\\corvanite.exe", "--flag"});
    // Id 0, both neighbours of kHandOver, and one that matches it only in the low 16 bits.
    for (const ULONG_PTR other : {ULONG_PTR{0}, kHandOver - 1, kHandOver + 1, kHandOver + 0x10000}) {
      COPYDATASTRUCT copy{other, static_cast<DWORD>(data.size()), data.data()};
      EXPECT_EQ(SendMessageW(window, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&copy)), 1) << other;
    }
    EXPECT_EQ(got.calls, 0);

    // The same text under the hand-over's own id is delivered, invalid bytes replaced.
    data = SingleInstancePlugin::encode("C:\\work", {"C:\\corvanite.exe", "\xff"}) + "ignored";
    // The size includes the trailing "ignored" bytes, yet the expected arguments stop before them,
    // and "\xff" comes back as U+FFFD (EF BF BD).
    COPYDATASTRUCT copy{kHandOver, static_cast<DWORD>(data.size()), data.data()};
    SendMessageW(window, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&copy));
    EXPECT_EQ(got.calls, 1);
    EXPECT_EQ(got.cwd, "C:\\work");
    EXPECT_EQ(got.args, (std::vector<std::string>{"C:\\corvanite.exe", "\xef\xbf\xbd"}));
  }
  // Gone with the plugin: the next launch is a first instance again.
  EXPECT_EQ(hand_over_window(id), nullptr);
  // A null callback is accepted for a launch that only needs to claim the instance.
  SingleInstancePlugin again(nullptr, {"again"});
  int code = -1;
  EXPECT_TRUE(again.setup(shell, code));
  EXPECT_NE(hand_over_window(id), nullptr);
}

// The mutex is held by this thread but no window exists. The expected result is that setup returns
// true, leaves code untouched and still creates no window.
TEST(SingleInstanceWin32, AMutexWithoutAWindowLeavesTheLaunchRunningWithoutOne) {
  const std::string id = unique_id("si-win32-no-window");
  const HANDLE held = CreateMutexW(nullptr, TRUE, widen_utf8(id + "-sim").c_str());
  ASSERT_NE(held, nullptr);
  FakeShell shell(id);
  SingleInstancePlugin launch(nullptr, {"launch"});
  int code = -1;
  EXPECT_TRUE(launch.setup(shell, code));
  EXPECT_EQ(code, -1);
  EXPECT_EQ(hand_over_window(id), nullptr);
  CloseHandle(held);
}

}  // namespace
}  // namespace corvanite::platform
