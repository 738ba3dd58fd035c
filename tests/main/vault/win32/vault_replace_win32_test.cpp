// Saving over an existing vault file on Windows: the temporary file beside it is flushed and moved
// over it; a refused move leaves the old file byte for byte and no temporary file behind.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "main/vault/vault_file.h"
#include "main/vault/vault_key.h"
#include "platform/os/os_error.h"

namespace corvanite::vault {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

// Work factor handed to every write_vault_file call in this file; the reads take only the key, so
// files written with it must still read back, as the tests check.
constexpr int kFastWorkFactor = 10;

// The function-local static hashes the fixed password once per process, so every write and read in
// the file uses the same key without repeating the hash.
const SecureBytes& key() {
  static const SecureBytes k = hash_vault_password("correct horse battery staple");
  return k;
}

// Builds a state with one client holding one store entry whose value bytes are the given string;
// two calls with the same string compare equal, which is how the tests check what a file read back
// holds.
State state_with(const std::string& value) {
  State state;
  Client c;
  c.id = client_id(kDesktopClientName);
  c.created_at = {1765000000, 0};
  c.store.push_back({SecureBytes{'k'}, SecureBytes(value.begin(), value.end()), std::nullopt});
  state.clients.push_back(std::move(c));
  return state;
}

// Wine lets a move replace a read-only file, which Windows refuses.
bool under_wine() { return GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "wine_get_version") != nullptr; }

// Reads the whole file as raw bytes for exact comparison; a file that cannot be opened gives an
// empty vector.
Bytes read_bytes(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class VaultReplace : public ::testing::Test {
 protected:
  // The directory name joins the process id and the test name, so concurrent runs and different
  // tests never share files; remove_all clears what an interrupted earlier run left behind.
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("corvanite-vault-win32-" + std::to_string(GetCurrentProcessId()) + "-" +
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    target_ = dir_ / L"corvanite.vault";
    // Every test starts from a saved "old" vault, and before_ keeps its exact bytes so a refused
    // save can be compared byte for byte.
    ASSERT_FALSE(write_vault_file(target_, state_with("old"), key(), kFastWorkFactor));
    before_ = read_bytes(target_);
  }
  // Attributes are reset first because a read-only file left by a failing case could stop
  // remove_all; the error_code overloads keep TearDown from throwing.
  void TearDown() override {
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(dir_, ec))
      SetFileAttributesW(e.path().c_str(), FILE_ATTRIBUTE_NORMAL);
    fs::remove_all(dir_, ec);
  }
  // Sorted names of the entries directly in dir_; a list holding only the vault name proves no
  // temporary file was left beside it.
  std::vector<std::wstring> names() const {
    std::vector<std::wstring> out;
    for (const auto& e : fs::directory_iterator(dir_)) out.push_back(e.path().filename().native());
    std::sort(out.begin(), out.end());
    return out;
  }

  fs::path dir_;
  fs::path target_;
  Bytes before_;
};

// After a successful save the file reads back as the new state and is the only entry, so the
// temporary file was moved rather than copied or left.
TEST_F(VaultReplace, ASaveReplacesTheFileAndLeavesNothingElse) {
  ASSERT_FALSE(write_vault_file(target_, state_with("new"), key(), kFastWorkFactor));
  const auto read = read_vault_file(target_, key());
  ASSERT_TRUE(read.state) << read.error;
  EXPECT_EQ(*read.state, state_with("new"));
  EXPECT_EQ(names(), std::vector<std::wstring>{L"corvanite.vault"});
}

// Each case blocks the final move in its own way; the error is the system's text for it.
TEST_F(VaultReplace, ARefusedMoveKeepsTheOldFileAndRemovesTheTemporaryOne) {
  // block makes the final move fail and returns a handle to close, null when it holds none;
  // unblock undoes whatever block changed.
  struct Case {
    const char* what;
    bool on_wine;
    std::function<HANDLE(const fs::path&)> block;  // answers a handle to close afterwards, or null
    std::function<void(const fs::path&)> unblock;
  };
  const Case cases[] = {
      {"open elsewhere without delete sharing", true,
       [](const fs::path& p) {
         // The handle grants no FILE_SHARE_DELETE, so while it stays open the file cannot be
         // replaced or renamed over.
         return CreateFileW(p.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
       },
       [](const fs::path&) {}},
      {"read-only", false,
       [](const fs::path& p) {
         SetFileAttributesW(p.c_str(), FILE_ATTRIBUTE_READONLY);
         return HANDLE{nullptr};
       },
       [](const fs::path& p) { SetFileAttributesW(p.c_str(), FILE_ATTRIBUTE_NORMAL); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Cases with on_wine false are skipped when ntdll exports wine_get_version.
    if (!c.on_wine && under_wine()) continue;
    HANDLE held = c.block(target_);
    // INVALID_HANDLE_VALUE means the file could not be opened; the read-only case returns null,
    // which passes this check.
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    const auto error = write_vault_file(target_, state_with("new"), key(), kFastWorkFactor);
    // The handle is closed and the block undone before any assertion, so a failing ASSERT cannot
    // leave the file locked for the next case or for TearDown.
    if (held != nullptr) CloseHandle(held);
    c.unblock(target_);
    ASSERT_TRUE(error);
    // Either text is accepted because the system may report a blocked replace as either error.
    const bool access_text = *error == os_error_text(ERROR_ACCESS_DENIED) ||
                             *error == os_error_text(ERROR_SHARING_VIOLATION);
    EXPECT_TRUE(access_text) << *error;
    // The old bytes must be untouched, only the vault may remain, and it must still decrypt to
    // "old".
    EXPECT_EQ(read_bytes(target_), before_);
    EXPECT_EQ(names(), std::vector<std::wstring>{L"corvanite.vault"});
    const auto read = read_vault_file(target_, key());
    ASSERT_TRUE(read.state) << read.error;
    EXPECT_EQ(*read.state, state_with("old"));
  }
}

// Paths reach the system as UTF-16: a folder name outside ASCII and the code page.
TEST_F(VaultReplace, AFolderNameOutsideAsciiIsKept) {
  // The test does not create this folder itself; its name uses Cyrillic and CJK characters that no
  // single-byte code page holds together.
  const fs::path target = dir_ / L"\u0445\u0440\u0430\u043D\u0438\u043B\u0438\u0449\u0435 \u4FDD\u7BA1" / L"corvanite.vault";
  ASSERT_FALSE(write_vault_file(target, state_with("new"), key(), kFastWorkFactor));
  // The second write saves over a file that now exists, so the replace path also runs under this
  // folder.
  ASSERT_FALSE(write_vault_file(target, state_with("newer"), key(), kFastWorkFactor));
  EXPECT_EQ(GetFileAttributesW(target.c_str()) == INVALID_FILE_ATTRIBUTES, false);
  const auto read = read_vault_file(target, key());
  ASSERT_TRUE(read.state) << read.error;
  EXPECT_EQ(*read.state, state_with("newer"));
}

}  // namespace
}  // namespace corvanite::vault
