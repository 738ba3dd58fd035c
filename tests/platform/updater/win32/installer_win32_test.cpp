/*
 * Checks what nsis_launch and msi_launch build for each InstallMode: the program file, the
 * parameter text with non-ANSI paths as UTF-8, and where msiexec is taken from a given system
 * root. The fixture then copies the recorder program into a temporary folder with non-ASCII names
 * and points CORVANITE_LAUNCH_RECORD at a record file there. Each test then starts the copy
 * through platform_launcher() and compares its recorded path, command line and split arguments
 * with the launch.
 */
#include <gtest/gtest.h>

#include <windows.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "platform/os/wide_text.h"
#include "platform/updater/updater_installer.h"

namespace corvanite::updater {
namespace {

namespace fs = std::filesystem;
using platform::narrow_utf16;

// "C:\Users\Jürgen\AppData\Local\Temp\u1\": a user folder outside the ANSI code page's reach.
const std::wstring kFolder = L"C:\\Users\\J\u00fcrgen \u65e5\u672c\\Temp\\u1\\";

struct ModeCase {
  InstallMode mode;
  const char* nsis;
  const char* msi;
};

TEST(InstallerLaunchWin32, CommandLinesCarryWindowsPathsAsUtf8) {
  const ModeCase modes[] = {
      {InstallMode::basic_ui, "/UPDATE /ARGS --minimized", "/qb+"},
      {InstallMode::quiet, "/S /R /UPDATE /ARGS --minimized", "/quiet"},
      {InstallMode::passive, "/P /R /UPDATE /ARGS --minimized", "/passive"},
  };
  for (const auto& m : modes) {
    const fs::path setup = kFolder + L"Corvanite setup.exe";
    const InstallerLaunch nsis = nsis_launch(setup, m.mode, {"--minimized"}, {});
    EXPECT_EQ(nsis.file.native(), setup.native());
    EXPECT_EQ(nsis.parameters, m.nsis);

    const InstallerLaunch msi = msi_launch(kFolder + L"p.msi", m.mode, {"--minimized"}, {}, "C:\\Windows");
    // For quiet this expects: /i "<folder>p.msi" /quiet /promptrestart AUTOLAUNCHAPP=True
    // LAUNCHAPPARGS="--minimized".
    EXPECT_EQ(msi.parameters, "/i \"" + narrow_utf16(kFolder) + "p.msi\" " + m.msi +
                                  " /promptrestart AUTOLAUNCHAPP=True LAUNCHAPPARGS=\"--minimized\"");
  }

  struct RootCase {
    const char* system_root;
    const wchar_t* msiexec;
  };
  // A null root falls back to a bare "msiexec.exe"; the bytes \xc3\xad must be read as UTF-8 and
  // become í in the wide path.
  const RootCase roots[] = {
      {"C:\\Windows", L"C:\\Windows\\System32\\msiexec.exe"},
      {"D:\\W\xc3\xadn", L"D:\\W\u00edn\\System32\\msiexec.exe"},  // taken as UTF-8
      {nullptr, L"msiexec.exe"},
  };
  for (const auto& r : roots)
    EXPECT_EQ(msi_launch("p.msi", InstallMode::passive, {}, {}, r.system_root).file.native(), r.msiexec)
        << (r.system_root ? r.system_root : "no SYSTEMROOT");

  // The system's own variable leads to its own msiexec.
  const char* system_root = std::getenv("SYSTEMROOT");
  ASSERT_NE(system_root, nullptr);
  // With the real SYSTEMROOT, the built path must name a file that exists.
  EXPECT_TRUE(fs::is_regular_file(msi_launch("p.msi", InstallMode::passive, {}, {}, system_root).file));
}

fs::path beside_this_test(const wchar_t* name) {
  wchar_t self[MAX_PATH];
  const DWORD n = GetModuleFileNameW(nullptr, self, MAX_PATH);
  return fs::path(std::wstring(self, n)).parent_path() / name;
}

// Binary mode keeps the bytes as written; the recorder ends lines with "\n" alone, so no "\r" is
// left on a line.
std::vector<std::string> lines_of(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// What the stand-in recorded: its path, its command line, then its arguments.
std::vector<std::string> wait_for_record(const fs::path& record) {
  // The recorder writes a ".part" file and renames it, so once the record exists it is complete.
  const ULONGLONG deadline = GetTickCount64() + 30000;  // only so that a launch that never comes ends
  while (!fs::exists(record) && GetTickCount64() < deadline) Sleep(50);
  return lines_of(record);
}

// Checking the size first keeps the subtraction from wrapping below zero.
bool ends_with(const std::string& text, const std::string& tail) {
  return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

class PlatformLauncherWin32 : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps concurrent runs apart. ä, € and an emoji outside the BMP make the
    // launch handle wide and surrogate-pair paths.
    folder_ = fs::temp_directory_path() /
              (L"corvanite launch \u00e4\u20ac\U0001F600 " + std::to_wstring(GetCurrentProcessId()));
    fs::remove_all(folder_);
    fs::create_directories(folder_);
    record_ = folder_ / L"record.txt";
    // The started copy reads this variable to know where to write.
    ASSERT_TRUE(SetEnvironmentVariableW(L"CORVANITE_LAUNCH_RECORD", record_.c_str()));
  }
  void TearDown() override {
    SetEnvironmentVariableW(L"CORVANITE_LAUNCH_RECORD", nullptr);
    // The stand-in may still be ending after it wrote its record; its file is locked until then.
    std::error_code ec;
    // The comma expression removes, then tests existence: up to 100 tries, 50 ms apart, about 5 s.
    // The error_code overload keeps a locked file from throwing.
    for (int attempt = 0; attempt < 100 && (fs::remove_all(folder_, ec), fs::exists(folder_)); ++attempt) Sleep(50);
  }
  // The stand-in installer copied to `target`.
  void place_recorder(const fs::path& target) {
    fs::create_directories(target.parent_path());
    // Joining L"" with the macro's string literal makes it a wide literal naming the recorder
    // built beside this test.
    fs::copy_file(beside_this_test(L"" CORVANITE_LAUNCH_RECORDER), target, fs::copy_options::overwrite_existing);
  }
  fs::path folder_;
  fs::path record_;
};

TEST_F(PlatformLauncherWin32, StartsTheNsisInstallerWithItsParameters) {
  const fs::path setup = folder_ / L"Corvanite setup \u00fc.exe";
  place_recorder(setup);
  // The literal is split after \x9f so the "e" is not read as one more hex digit.
  const InstallerLaunch launch =
      nsis_launch(setup, InstallMode::passive, {"--minimized", "Gr\xc3\xbc\xc3\x9f" "e"}, {"/D=C:\\Apps"});
  platform_launcher()->launch(launch);

  const auto record = wait_for_record(record_);
  ASSERT_GE(record.size(), 2u) << "the installer was not started";
  // Compared as files, not as text, since the recorded spelling of the path may differ.
  EXPECT_TRUE(fs::equivalent(platform::widen_utf8(record[0]), setup)) << record[0];
  // The command line opens with the program name, so only its tail must equal the parameters.
  EXPECT_TRUE(ends_with(record[1], " " + launch.parameters)) << record[1];
  // Passive mode gives /P /R /UPDATE, then /ARGS and the application arguments, then the extra
  // installer arguments, each as its own argv entry.
  EXPECT_EQ(std::vector<std::string>(record.begin() + 2, record.end()),
            (std::vector<std::string>{"/P", "/R", "/UPDATE", "/ARGS", "--minimized", "Gr\xc3\xbc\xc3\x9f" "e",
                                      "/D=C:\\Apps"}));
}

TEST_F(PlatformLauncherWin32, StartsMsiexecFromTheSystemRootWithThePackage) {
  const fs::path root = folder_ / L"Wind\u00f6ws";
  place_recorder(root / L"System32" / L"msiexec.exe");
  const fs::path package = folder_ / L"Corvanite \u00e4.msi";
  // The root goes in as UTF-8; the temporary's c_str() lives until the call returns. The argument
  // with a space is expected inside LAUNCHAPPARGS with doubled quotes.
  const InstallerLaunch launch = msi_launch(package, InstallMode::passive, {"--minimized", "two words"}, {},
                                            narrow_utf16(root.native()).c_str());
  platform_launcher()->launch(launch);

  const auto record = wait_for_record(record_);
  ASSERT_GE(record.size(), 2u) << "msiexec was not started";
  // The recorded program must be the copy under the given root, not the system's msiexec.
  EXPECT_TRUE(fs::equivalent(platform::widen_utf8(record[0]), root / L"System32" / L"msiexec.exe")) << record[0];
  // The parameters arrive as they were built: msiexec parses its command line itself.
  EXPECT_TRUE(ends_with(record[1], " /i \"" + narrow_utf16(package.native()) +
                                       "\" /passive /promptrestart AUTOLAUNCHAPP=True "
                                       "LAUNCHAPPARGS=\"--minimized \"\"two words\"\"\""))
      << record[1];
}

}  // namespace
}  // namespace corvanite::updater
