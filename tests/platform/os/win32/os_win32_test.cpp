// The Windows branches of the OS layer against the system itself.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include <windows.h>
#include <shlobj.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <cstdint>
#include <string>
#include <vector>

#include "import_hook.h"
#include "platform/os/app_data_folder.h"
#include "platform/os/io_error.h"
#include "platform/os/keep_awake.h"
#include "platform/os/keep_awake_recorder.h"
#include "platform/os/named_thread.h"
#include "platform/os/os_error.h"
#include "platform/os/random_source.h"
#include "platform/os/stack_thread.h"
#include "platform/os/system_information.h"
#include "platform/os/utf8_path.h"
#include "platform/os/wide_text.h"

namespace corvanite {
namespace {

using corvanite::testing::ImportHook;

// MB_ERR_INVALID_CHARS makes the conversion return 0 on a malformed sequence, so a positive count
// means the bytes decode as UTF-8. An empty string also returns 0 and so counts as invalid.
bool valid_utf8(const std::string& s) {
  return MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, s.data(), static_cast<int>(s.size()), nullptr, 0) > 0;
}

// --- the random source ---

struct BCryptCall {
  void* algorithm;
  ULONG size;
  ULONG flags;
};
std::vector<BCryptCall> g_bcrypt_calls;
// Any nonzero value is returned to the caller without the buffer being touched.
NTSTATUS g_bcrypt_status = 0;  // 0: the real generator answers
using BCryptGenRandomFn = NTSTATUS(WINAPI*)(BCRYPT_ALG_HANDLE, PUCHAR, ULONG, ULONG);
BCryptGenRandomFn g_real_bcrypt = nullptr;

NTSTATUS WINAPI fake_bcrypt(BCRYPT_ALG_HANDLE algorithm, PUCHAR buffer, ULONG size, ULONG flags) {
  g_bcrypt_calls.push_back({algorithm, size, flags});
  if (g_bcrypt_status == 0) return g_real_bcrypt(algorithm, buffer, size, flags);
  return g_bcrypt_status;
}

int g_rtl_calls = 0;
// When set, fake_rtl returns FALSE without calling the real function, so the buffer is left as the
// caller had it.
bool g_rtl_fails = false;
using RtlGenRandomFn = BOOLEAN(WINAPI*)(PVOID, ULONG);
RtlGenRandomFn g_real_rtl = nullptr;

BOOLEAN WINAPI fake_rtl(PVOID buffer, ULONG size) {
  ++g_rtl_calls;
  if (g_rtl_fails) return FALSE;
  return g_real_rtl(buffer, size);
}

// The hooks are members, so each test installs them when it constructs the fixture and removes
// them when the fixture is destroyed. SetUp resets the globals because they outlive every test.
class RandomSource : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(bcrypt_.installed()) << "BCryptGenRandom is not imported";
    ASSERT_TRUE(rtl_.installed()) << "SystemFunction036 is not imported";
    g_real_bcrypt = bcrypt_.original<BCryptGenRandomFn>();
    g_real_rtl = rtl_.original<RtlGenRandomFn>();
    g_bcrypt_calls.clear();
    g_bcrypt_status = 0;
    g_rtl_calls = 0;
    g_rtl_fails = false;
  }
  ImportHook bcrypt_{"bcrypt.dll", "BCryptGenRandom", reinterpret_cast<void*>(&fake_bcrypt)};
  // RtlGenRandom is exported from advapi32 under the name SystemFunction036, so that is the import
  // to replace.
  ImportHook rtl_{"advapi32.dll", "SystemFunction036", reinterpret_cast<void*>(&fake_rtl)};
};

TEST_F(RandomSource, DrawsComeFromTheSystemPreferredBCryptGenerator) {
  std::array<std::uint8_t, 32> first{}, second{};
  ASSERT_TRUE(fill_system_random(first));
  ASSERT_TRUE(fill_system_random(second));
  ASSERT_EQ(g_bcrypt_calls.size(), 2u);
  for (const auto& call : g_bcrypt_calls) {
    // A null algorithm handle together with BCRYPT_USE_SYSTEM_PREFERRED_RNG asks for the system's
    // default generator without opening a provider.
    EXPECT_EQ(call.algorithm, nullptr);
    EXPECT_EQ(call.size, 32u);
    EXPECT_EQ(call.flags, static_cast<ULONG>(BCRYPT_USE_SYSTEM_PREFERRED_RNG));
  }
  EXPECT_EQ(g_rtl_calls, 0);
  // A working generator has only negligible odds of producing two equal 32-byte draws or an
  // all-zero one.
  EXPECT_NE(first, second);
  EXPECT_TRUE(std::any_of(first.begin(), first.end(), [](std::uint8_t b) { return b != 0; }));
}

// Only a status of error severity sends the draw to RtlGenRandom.
TEST_F(RandomSource, ErrorSeverityStatusesFallBackToRtlGenRandom) {
  // The top two bits of an NTSTATUS give its severity: 01 informational, 10 warning, 11 error.
  // Thus 0x40000000 and 0x80000005 do not fall back. For those the fake fills nothing, so content
  // is checked only where RtlGenRandom ran.
  struct Case {
    std::uint32_t status;
    bool falls_back;
  };
  const Case cases[] = {
      {0x40000000u, false},  // informational
      {0x80000005u, false},  // warning
      {0xC0000001u, true},   // STATUS_UNSUCCESSFUL
      {0xC000000Du, true},   // STATUS_INVALID_PARAMETER
  };
  for (const auto& c : cases) {
    // Reset for each case, since the count would otherwise add up across the loop.
    g_rtl_calls = 0;
    g_bcrypt_status = static_cast<NTSTATUS>(c.status);
    std::array<std::uint8_t, 32> out{};
    EXPECT_TRUE(fill_system_random(out)) << std::hex << c.status;
    EXPECT_EQ(g_rtl_calls, c.falls_back ? 1 : 0) << std::hex << c.status;
    if (c.falls_back) {
      EXPECT_TRUE(std::any_of(out.begin(), out.end(), [](std::uint8_t b) { return b != 0; })) << std::hex << c.status;
    }
  }
}

TEST_F(RandomSource, BothGeneratorsFailingLeavesTheBufferZeroed) {
  g_bcrypt_status = static_cast<NTSTATUS>(0xC0000001u);
  g_rtl_fails = true;
  std::array<std::uint8_t, 32> out;
  // The 0xAA fill shows that zeroes afterwards were written by fill_system_random on failure, not
  // left over.
  out.fill(0xAA);
  EXPECT_FALSE(fill_system_random(out));
  // After an error status, RtlGenRandom is tried exactly once before giving up.
  EXPECT_EQ(g_rtl_calls, 1);
  EXPECT_TRUE(std::all_of(out.begin(), out.end(), [](std::uint8_t b) { return b == 0; }));
}

// --- the app-data folder ---

// A Cyrillic user folder is outside the ANSI code page that std::filesystem's narrow strings use.
TEST(Utf8Path, TextAndPathsMeetWithoutTheCodePage) {
  const std::string text = "\xD0\x9F\xD0\xBE\xD0\xBB\xD1\x8C\xD0\xB7\xD0\xBE\xD0\xB2\xD0\xB0\xD1\x82\xD0\xB5\xD0\xBB\xD1\x8C";  // Пользователь
  const auto folder = platform::path_from_utf8(text);
  EXPECT_EQ(folder.native(), L"\u041F\u043E\u043B\u044C\u0437\u043E\u0432\u0430\u0442\u0435\u043B\u044C");
  // The / join appears in the UTF-8 text as a backslash, the native separator:
  // "...\\corvanite.vault".
  EXPECT_EQ(platform::utf8_of(folder / "corvanite.vault"), text + "\\corvanite.vault");

  // The same text names the same file on disk.
  const auto dir = std::filesystem::temp_directory_path() / folder;
  // A real folder under the temp directory checks that the converted text round-trips through
  // utf8_of and path_from_utf8 to the same file.
  std::filesystem::create_directories(dir);
  { std::ofstream(dir / "probe") << "x"; }
  EXPECT_TRUE(std::filesystem::exists(platform::path_from_utf8(platform::utf8_of(dir) + "\\probe")));
  std::filesystem::remove_all(dir);
}

// Two independent sources must agree with roaming_app_data_folder: the Roaming known folder, whose
// buffer is freed with CoTaskMemFree, and the APPDATA variable.
TEST(AppDataFolder, IsTheRoamingKnownFolderThatAppdataNames) {
  const auto folder = platform::roaming_app_data_folder();
  ASSERT_TRUE(folder);
  PWSTR known = nullptr;
  ASSERT_TRUE(SUCCEEDED(SHGetKnownFolderPath(FOLDERID_RoamingAppData, 0, nullptr, &known)));
  const std::wstring expected(known);
  CoTaskMemFree(known);
  EXPECT_EQ(folder->native(), expected);
  wchar_t appdata[MAX_PATH] = {};
  const DWORD n = GetEnvironmentVariableW(L"APPDATA", appdata, MAX_PATH);
  ASSERT_GT(n, 0u);
  // On success GetEnvironmentVariableW returns the length without the terminator. A buffer that is
  // too small returns the size needed instead, so n below MAX_PATH proves the whole value was
  // read.
  ASSERT_LT(n, static_cast<DWORD>(MAX_PATH));
  EXPECT_EQ(folder->native(), std::wstring(appdata, n));
  EXPECT_TRUE(folder->is_absolute());
  EXPECT_EQ(folder->filename(), L"Roaming");
}

// --- named threads ---

using GetThreadDescriptionFn = HRESULT(WINAPI*)(HANDLE, PWSTR*);

TEST(NamedThread, TheSystemDescriptionIsTheFullNameInUtf16) {
  // The function is looked up at run time so the test can skip when kernel32 does not export it.
  // The cast passes through void(*)() to convert between function pointer types.
  auto describe = reinterpret_cast<GetThreadDescriptionFn>(
      reinterpret_cast<void (*)()>(GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "GetThreadDescription")));
  if (describe == nullptr) GTEST_SKIP() << "GetThreadDescription is absent";
  // A long role (beyond Linux's 15 bytes) and one that is not ASCII.
  for (const std::string name : {"corvanite-generator-monitor", "corvanite-\xD0\xBF\xD0\xBE\xD0\xB8\xD1\x81\xD0\xBA-7"}) {
    std::wstring seen;
    std::string program_name;
    auto thread = start_named_thread(name, [&] {
      program_name = current_thread_name();
      PWSTR description = nullptr;
      // The system allocates the description, and it is freed with LocalFree.
      if (SUCCEEDED(describe(GetCurrentThread(), &description)) && description != nullptr) {
        seen = description;
        LocalFree(description);
      }
    });
    ASSERT_TRUE(thread.ok()) << thread.error();
    thread->join();
    EXPECT_EQ(program_name, name);
    EXPECT_EQ(seen, platform::widen_utf8(name));
    // Converting the UTF-16 description back must give the same bytes, so no character was lost
    // either way.
    EXPECT_EQ(platform::narrow_utf16(seen), name);
  }
}

// --- the stack thread ---

TEST(StackThread, ReservesTheStackItIsGiven) {
  // 8u << 20 is 8 × 1,048,576 = 8,388,608 bytes.
  constexpr std::size_t kEightMiB = 8u << 20;
  ULONG_PTR low = 0, high = 0;
  // GetCurrentThreadStackLimits reports the running thread's stack bounds, so high − low is the
  // reserved size.
  auto failure = platform::run_on_thread_with_stack(kEightMiB, [&] { GetCurrentThreadStackLimits(&low, &high); });
  // An empty result means the thread ran; otherwise it carries the system error code.
  ASSERT_FALSE(failure) << failure->os_error;
  EXPECT_EQ(high - low, kEightMiB);
}

// --- keep-awake requests ---

struct StateCall {
  DWORD thread;
  EXECUTION_STATE flags;
  // The value SetThreadExecutionState returned, which is the thread's state before this call.
  EXECUTION_STATE previous;
};
std::vector<StateCall> g_state_calls;
using SetThreadExecutionStateFn = EXECUTION_STATE(WINAPI*)(EXECUTION_STATE);
SetThreadExecutionStateFn g_real_state = nullptr;

EXECUTION_STATE WINAPI fake_state(EXECUTION_STATE flags) {
  // The real function is called first so that previous records what Windows held before the
  // change.
  const EXECUTION_STATE previous = g_real_state(flags);
  g_state_calls.push_back({GetCurrentThreadId(), flags, previous});
  return previous;
}

TEST(KeepAwake, WithoutABackendWindowsGetsTheRequestAndItsWithdrawal) {
  ImportHook hook("kernel32.dll", "SetThreadExecutionState", reinterpret_cast<void*>(&fake_state));
  ASSERT_TRUE(hook.installed());
  g_real_state = hook.original<SetThreadExecutionStateFn>();
  g_state_calls.clear();
  install_keep_awake_backend(nullptr);

  // kEsContinuous alone, as in the next call, clears the system and display requirements set here.
  set_thread_execution_state(kEsContinuous | kEsSystemRequired | kEsDisplayRequired);
  set_thread_execution_state(kEsContinuous);
  ASSERT_EQ(g_state_calls.size(), 2u);
  EXPECT_EQ(g_state_calls[0].flags, 0x80000003u);
  EXPECT_EQ(g_state_calls[1].flags, 0x80000000u);
  // The system kept the request until it was withdrawn.
  EXPECT_EQ(g_state_calls[1].previous, 0x80000003u);

  // An installed backend takes the requests in place of the system.
  auto recorder = std::make_shared<RecordingKeepAwake>();
  install_keep_awake_backend(recorder);
  set_thread_execution_state(0x80000003u);
  // The backend is removed before the checks so that later tests reach the system again.
  install_keep_awake_backend(nullptr);
  // The count is still 2, so nothing reached Windows while the recorder was installed.
  EXPECT_EQ(g_state_calls.size(), 2u);
  ASSERT_EQ(recorder->calls().size(), 1u);
  EXPECT_EQ(recorder->calls()[0].flags, 0x80000003u);
}

// --- error texts ---

TEST(OsErrorText, IsTheSystemMessageWithTheCode) {
  struct Case {
    int code;
    const char* suffix;
  };
  const Case cases[] = {
      {ERROR_FILE_NOT_FOUND, " (os error 2)"},
      {ERROR_ACCESS_DENIED, " (os error 5)"},
      {ERROR_SHARING_VIOLATION, " (os error 32)"},
  };
  for (const auto& c : cases) {
    // Each text must end in " (os error N)", be valid UTF-8 with no line breaks, and start with
    // the system's own message.
    const std::string text = os_error_text(c.code);
    ASSERT_GT(text.size(), std::strlen(c.suffix)) << c.code;
    EXPECT_EQ(text.substr(text.size() - std::strlen(c.suffix)), c.suffix) << text;
    EXPECT_TRUE(valid_utf8(text)) << c.code;
    EXPECT_EQ(text.find_first_of("\r\n"), std::string::npos) << text;
    // The message itself, as FormatMessageW gives it without its line break.
    wchar_t buffer[512];
    DWORD n = FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                             static_cast<DWORD>(c.code), 0, buffer, 512, nullptr);
    ASSERT_GT(n, 0u);
    while (n > 0 && (buffer[n - 1] == L'\r' || buffer[n - 1] == L'\n' || buffer[n - 1] == L' ')) --n;
    EXPECT_EQ(text, platform::narrow_utf16(std::wstring_view(buffer, n)) + c.suffix);
    // io_error_text given a plain Windows code yields the same text as os_error_text.
    EXPECT_EQ(io_error_text(c.code), text);
  }
  // Errors the C runtime reports as errno values carry the Windows code they stand for.
  EXPECT_EQ(io_error_text(std::make_error_code(std::errc::no_such_file_or_directory)), os_error_text(2));
  EXPECT_EQ(io_error_text(std::error_code(5, std::system_category())), os_error_text(5));
  // last_io_error_text reads the thread's last error, so nothing may run between SetLastError and
  // the call.
  SetLastError(ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(last_io_error_text(), os_error_text(2));
}

// A code the system has no message for still gives a text that names it.
TEST(OsErrorText, AnUnknownCodeStillNamesItself) {
  const std::string suffix = " (os error 788529151)";
  // 0x2EFFFFFF is 788529151 in decimal, the number the suffix prints.
  const std::string text = os_error_text(0x2EFFFFFF);
  ASSERT_GT(text.size(), suffix.size()) << text;
  EXPECT_EQ(text.substr(text.size() - suffix.size()), suffix) << text;
  EXPECT_TRUE(valid_utf8(text));
}

// --- system information ---

TEST(SystemInformation, CountsAndBrandComeFromTheSystem) {
  SYSTEM_INFO info;
  GetSystemInfo(&info);
  EXPECT_EQ(logical_processor_count(), info.dwNumberOfProcessors);
  EXPECT_GT(logical_processor_count(), 0u);

  const std::string brand = processor_brand_text();
  EXPECT_TRUE(valid_utf8(brand));
  // A NUL could be left over from a fixed-size system buffer, so the text must contain none.
  EXPECT_EQ(brand.find('\0'), std::string::npos);
  if (!brand.empty()) {
    EXPECT_NE(brand.front(), ' ');
    EXPECT_NE(brand.back(), ' ');
  }
  // Cross-check with the system's own record of the processor, where it keeps one.
  wchar_t registry[256] = {};
  // The size is in bytes, and holding back one wchar_t keeps the last zero as a terminator.
  DWORD size = sizeof registry - sizeof registry[0];
  if (RegGetValueW(HKEY_LOCAL_MACHINE, L"HARDWARE\\DESCRIPTION\\System\\CentralProcessor\\0", L"ProcessorNameString",
                   RRF_RT_REG_SZ, nullptr, registry, &size) == ERROR_SUCCESS) {
    std::string expected = platform::narrow_utf16(registry);
    expected.erase(0, expected.find_first_not_of(' '));
    // If the value is all spaces, the first erase empties it. find_last_not_of then gives npos,
    // and npos + 1 wraps to 0, so the second erase does nothing.
    expected.erase(expected.find_last_not_of(' ') + 1);
    if (!expected.empty()) {
      EXPECT_EQ(brand, expected);
    }
  }
}

}  // namespace
}  // namespace corvanite
