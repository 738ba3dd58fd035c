/*
 * Checks where application data lives and how the startup log is written. The AppDataDir fixture
 * points XDG_DATA_HOME at a separate temporary folder for each test, saving XDG_DATA_HOME and HOME
 * in SetUp and restoring or unsetting them in TearDown. The path functions only compute paths.
 * write_startup_log creates the folder and file as needed, and appends one line of epoch seconds
 * followed by the message. It answers an empty optional on success, or an error text in the form
 * io_error_text makes.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <regex>
#include <string>

#include "main/app_data.h"
#include "platform/os/io_error.h"

namespace corvanite {
namespace {

namespace fs = std::filesystem;
using std::chrono::seconds;
using std::chrono::system_clock;

// Binary mode so the exact bytes written, newlines included, are compared.
std::string read_text(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Points the app data directory at a fresh temporary folder through the environment, and puts the
// environment back afterwards.
class AppDataDir : public ::testing::Test {
 protected:
  void SetUp() override {
    // Adding the test name as well as the process id gives each test its own folder, so one test's
    // leftovers cannot affect another.
    root_ = fs::temp_directory_path() / ("corvanite-app-data-" + std::to_string(::getpid()) + "-" +
                                         ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(root_);
    fs::create_directories(root_);
    // HOME is saved too because one test sets it; a variable that was unset is recorded as
    // nullopt, so TearDown unsets it again instead of leaving an empty value.
    for (const char* name : {"XDG_DATA_HOME", "HOME"}) {
      const char* value = std::getenv(name);
      saved_.emplace_back(name, value ? std::optional<std::string>(value) : std::nullopt);
    }
    ::setenv("XDG_DATA_HOME", (root_ / "data").c_str(), 1);
  }
  void TearDown() override {
    for (const auto& [name, value] : saved_) {
      if (value) {
        ::setenv(name.c_str(), value->c_str(), 1);
      } else {
        ::unsetenv(name.c_str());
      }
    }
    fs::remove_all(root_);
  }
  // Expected data folder: the bundle identifier under the XDG data folder chosen in SetUp.
  fs::path dir() const { return root_ / "data" / "com.corvanite.address-generator"; }
  fs::path log() const { return dir() / "startup.log"; }

  fs::path root_;
  std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

TEST_F(AppDataDir, PathsJoinTheBundleIdentifierAndTouchNothing) {
  EXPECT_EQ(app_data_dir(), dir());
  EXPECT_EQ(vault_file_path(), dir() / "corvanite.vault");
  EXPECT_EQ(vault_backup_path(), dir() / "corvanite.vault.backup");
  EXPECT_EQ(startup_log_path(), dir() / "startup.log");
  // Computing the paths must not create the data folder.
  EXPECT_FALSE(fs::exists(root_ / "data"));
}

TEST_F(AppDataDir, WithoutXdgDataHomeItIsUnderHome) {
  ::unsetenv("XDG_DATA_HOME");
  ::setenv("HOME", root_.c_str(), 1);
  EXPECT_EQ(app_data_dir(), root_ / ".local" / "share" / "com.corvanite.address-generator");
  // A relative XDG_DATA_HOME does not count.
  ::setenv("XDG_DATA_HOME", "relative/data", 1);
  EXPECT_EQ(app_data_dir(), root_ / ".local" / "share" / "com.corvanite.address-generator");
  ::setenv("XDG_DATA_HOME", "", 1);
  // An empty value falls back to HOME as well.
  EXPECT_EQ(app_data_dir(), root_ / ".local" / "share" / "com.corvanite.address-generator");
}

TEST_F(AppDataDir, FirstLineCreatesTheDirectoryAndTheFile) {
  const auto before = system_clock::now();
  ASSERT_FALSE(write_startup_log("setup start"));
  const auto after = system_clock::now();
  const std::string text = read_text(log());
  std::smatch m;
  // The line is the whole seconds in brackets, a space, the message and one newline; the leading
  // digit cannot be zero, which rules out a zeroed clock.
  ASSERT_TRUE(std::regex_match(text, m, std::regex(R"(\[([1-9][0-9]*)\] setup start\n)"))) << text;
  // The seconds must lie between clock readings taken before and after the write, so they come
  // from the current time.
  const long long secs = std::stoll(m[1]);
  EXPECT_GE(secs, std::chrono::duration_cast<seconds>(before.time_since_epoch()).count());
  EXPECT_LE(secs, std::chrono::duration_cast<seconds>(after.time_since_epoch()).count());
}

TEST_F(AppDataDir, LinesAreAppendedExactlyAsGiven) {
  // The extra 999 ms is truncated, not rounded, so every line shows 1765432100.
  const system_clock::time_point t{seconds(1765432100) + std::chrono::milliseconds(999)};
  struct Case {
    const char* message;
    const char* line;
  };
  // Messages are written unchanged, whether empty, with embedded newlines, with surrounding
  // whitespace or as non-ASCII UTF-8 bytes, and each gets exactly one added newline.
  const Case cases[] = {
      {"cpu brand initialized", "[1765432100] cpu brand initialized\n"},
      {"", "[1765432100] \n"},
      {"first\nsecond", "[1765432100] first\nsecond\n"},
      {"frontend: boot step 1", "[1765432100] frontend: boot step 1\n"},
      {"  spaced \t", "[1765432100]   spaced \t\n"},
      {"\xd0\x9f\xd1\x80\xd0\xb8\xd0\xb2\xd0\xb5\xd1\x82", "[1765432100] \xd0\x9f\xd1\x80\xd0\xb8\xd0\xb2\xd0\xb5\xd1\x82\n"},
  };
  // The existing text has no final newline and the first line is appended straight after it with
  // no separator, showing the file is appended to rather than rewritten.
  std::string expected = "existing line without end";
  fs::create_directories(dir());
  std::ofstream(log(), std::ios::binary) << expected;
  for (const auto& c : cases) {
    ASSERT_FALSE(write_startup_log(c.message, t));
    expected += c.line;
    EXPECT_EQ(read_text(log()), expected);
  }
}

TEST_F(AppDataDir, ClockBefore1970GivesZeroSeconds) {
  ASSERT_FALSE(write_startup_log("early", system_clock::time_point{seconds(-86400 * 365)}));
  ASSERT_FALSE(write_startup_log("just before", system_clock::time_point{std::chrono::milliseconds(-1)}));
  ASSERT_FALSE(write_startup_log("epoch", system_clock::time_point{}));
  // Times before the epoch, even by one millisecond, are written as zero seconds.
  EXPECT_EQ(read_text(log()), "[0] early\n[0] just before\n[0] epoch\n");
}

TEST_F(AppDataDir, UnopenableLogAnswersTheIoErrorText) {
  fs::create_directories(log());  // something that cannot be opened for appending stands at its place
  const auto error = write_startup_log("setup start");
  ASSERT_TRUE(error);
  // The error text is the system message followed by the error number in parentheses.
  EXPECT_EQ(*error, "Is a directory (os error 21)");
}

TEST_F(AppDataDir, UncreatableDirectoryAnswersTheIoErrorText) {
  // A plain file where the data folder belongs makes creating the folder fail with ENOTDIR.
  std::ofstream(root_ / "data") << "a file where the folder should be";
  const auto error = write_startup_log("setup start");
  ASSERT_TRUE(error);
  EXPECT_TRUE(std::regex_match(*error, std::regex(R"(.+ \(os error [0-9]+\))"))) << *error;
  EXPECT_EQ(*error, io_error_text(ENOTDIR));
}

TEST(IoErrorText, IsTheSystemMessageAndTheCode) {
  // io_error_text accepts both a raw error number and a std::error_code and gives the same
  // message-and-code form.
  EXPECT_EQ(io_error_text(2), "No such file or directory (os error 2)");
  EXPECT_EQ(io_error_text(13), "Permission denied (os error 13)");
  EXPECT_EQ(io_error_text(std::make_error_code(std::errc::file_exists)), "File exists (os error 17)");
}

}  // namespace
}  // namespace corvanite
