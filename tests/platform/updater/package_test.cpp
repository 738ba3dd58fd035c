/*
 * Checks the package side of an install. recognise_package names the format from the leading
 * bytes, extract_installer unpacks a zip into a folder and returns the first installer entry,
 * nsis_launch and msi_launch build the command line for each install mode, and parse_install_mode
 * reads the mode names used in settings. Archives come from make_zip or from Python's zipfile
 * module run through a shell, and each zip test works in its own temporary folder, removed
 * afterwards.
 */
#include <gtest/gtest.h>

#include "platform/updater/updater_error.h"
#include "platform/updater/updater_installer.h"
#include "platform/updater/updater_package.h"
#include "updater_test_support.h"

namespace corvanite::updater {
namespace {

namespace fs = std::filesystem;
using testing::Bytes;
using testing::make_zip;

// One table row: input bytes with the expected format, or nullopt when the bytes must be refused.
struct FormatCase {
  const char* name;
  Bytes bytes;
  std::optional<PackageFormat> format;
};

TEST(PackageFormat, RecognisedByItsFirstBytes) {
  // "PK00" before a local header is accepted only when "PK" 3 4 follows it; a header or msi
  // signature cut one byte short is refused, as are other formats and empty input.
  const FormatCase cases[] = {
      {"zip local header", {'P', 'K', 3, 4, 0}, PackageFormat::zip},
      {"zip empty archive", {'P', 'K', 5, 6, 0}, PackageFormat::zip},
      {"zip data descriptor", {'P', 'K', 7, 8, 0}, PackageFormat::zip},
      {"zip spanned marker", {'P', 'K', '0', '0', 'P', 'K', 3, 4}, PackageFormat::zip},
      {"executable", {'M', 'Z', 0x90, 0}, PackageFormat::nsis},
      {"msi", {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1, 0}, PackageFormat::msi},
      {"spanned marker alone", {'P', 'K', '0', '0', 'x', 'x', 3, 4}, std::nullopt},
      {"zip header cut short", {'P', 'K', 3}, std::nullopt},
      {"msi signature cut short", {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A}, std::nullopt},
      {"elf", {0x7F, 'E', 'L', 'F'}, std::nullopt},
      {"text", {'h', 'e', 'l', 'l', 'o'}, std::nullopt},
      {"empty", {}, std::nullopt},
  };
  for (const auto& c : cases) {
    if (c.format) {
      EXPECT_EQ(recognise_package(c.bytes), *c.format) << c.name;
    } else {
      // Every refused case must throw the same message.
      try {
        recognise_package(c.bytes);
        ADD_FAILURE() << c.name;
      } catch (const UpdaterError& e) {
        EXPECT_STREQ(e.what(), "invalid updater binary format") << c.name;
      }
    }
  }
}

class ZipExtraction : public ::testing::Test {
 protected:
  // A new folder for each test, removed with all extracted files in TearDown, so no test sees
  // another's output.
  void SetUp() override { folder_ = testing::make_temp_folder("corvanite-updater-zip-test"); }
  void TearDown() override { fs::remove_all(folder_); }
  fs::path folder_;
};

TEST_F(ZipExtraction, FirstInstallerEntryInArchiveOrder) {
  const Bytes zip = make_zip({{"README.txt", "read me"}, {"bin/Corvanite_0.1.5_x64-setup.exe", "MZ nsis"},
                              {"Corvanite_0.1.5_x64.msi", "msi"}});
  // Archive order decides: the .exe entry comes before the .msi one and is returned, while every
  // entry, the README included, is still written under its own relative path.
  const fs::path installer = extract_installer(zip, folder_);
  EXPECT_EQ(installer, folder_ / "bin" / "Corvanite_0.1.5_x64-setup.exe");
  EXPECT_EQ(testing::read_text(installer), "MZ nsis");
  EXPECT_EQ(testing::read_text(folder_ / "README.txt"), "read me");
  EXPECT_EQ(testing::read_text(folder_ / "Corvanite_0.1.5_x64.msi"), "msi");
}

TEST_F(ZipExtraction, MsiEntryIsFoundToo) {
  EXPECT_EQ(extract_installer(make_zip({{"notes.txt", "n"}, {"Corvanite.msi", "m"}}), folder_), folder_ / "Corvanite.msi");
}

TEST_F(ZipExtraction, WithoutAnInstallerTheArchiveIsRefused) {
  try {
    // Only the final extension counts: "setup.exe.txt" ends in .txt and "exe" has no extension at
    // all.
    extract_installer(make_zip({{"notes.txt", "n"}, {"setup.exe.txt", "not an installer"}, {"exe", "no extension"}}), folder_);
    ADD_FAILURE();
  } catch (const UpdaterError& e) {
    EXPECT_STREQ(e.what(), "binary for the current target not found in the archive");
  }
}

TEST_F(ZipExtraction, EntriesThatClimbOutAreRefused) {
  const fs::path inside = folder_ / "inside";
  fs::create_directory(inside);
  // A relative climb, a climb through a subfolder, an absolute path, a backslash climb and a
  // drive-letter path are each refused, and nothing may appear beside the target folder.
  for (const char* name : {"../escape.exe", "a/../../escape.exe", "/tmp/escape.exe", "..\\escape.exe", "C:/escape.exe"}) {
    EXPECT_THROW(extract_installer(make_zip({{name, "MZ evil"}}), inside), UpdaterError) << name;
    EXPECT_FALSE(fs::exists(folder_ / "escape.exe")) << name;
  }
}

TEST_F(ZipExtraction, GarbageAfterTheSignatureIsRefused) {
  // Starts with the zip signature, so recognition passes, but the bytes after it are no valid
  // archive.
  const Bytes junk = {'P', 'K', 3, 4, 1, 2, 3, 4, 5, 6, 7, 8};
  EXPECT_THROW(extract_installer(junk, folder_), UpdaterError);
}

TEST_F(ZipExtraction, ArchiveWrittenByPythonsZipfile) {
  // An independent writer: deflated entries, a folder entry, names in UTF-8.
  const fs::path zip = folder_ / "python.zip";
  // Needs python3 on the path. It writes deflated entries, a folder entry and a UTF-8 file name,
  // and an installer entry of over 64 KiB.
  testing::run("python3 -c \"import zipfile,sys; z=zipfile.ZipFile(sys.argv[1],'w',zipfile.ZIP_DEFLATED); "
               "z.writestr('docs/', ''); z.writestr('docs/\u00e4nderungen.txt', 'x'*5000); "
               "z.writestr('Corvanite-setup.exe', 'MZ'+'y'*70000); z.close()\" '" + zip.string() + "'");
  const fs::path out = folder_ / "out";
  fs::create_directory(out);
  const fs::path installer = extract_installer(testing::read_bytes(zip), out);
  EXPECT_EQ(installer, out / "Corvanite-setup.exe");
  EXPECT_EQ(testing::read_text(installer), "MZ" + std::string(70000, 'y'));
  // The name is built from a UTF-8 literal so the path matches the bytes the archive stored.
  EXPECT_EQ(testing::read_text(out / "docs" / fs::path(u8"\u00e4nderungen.txt")), std::string(5000, 'x'));
}

struct ModeCase {
  InstallMode mode;
  const char* nsis;
  const char* msi_mode;
};

TEST(InstallerArguments, EachModeForNsisAndMsi) {
  // NSIS flags for each mode go before "/UPDATE /ARGS" and the application's arguments; for msi
  // the mode becomes the msiexec UI option.
  const ModeCase cases[] = {
      {InstallMode::basic_ui, "/UPDATE /ARGS --minimized", "/qb+"},
      {InstallMode::quiet, "/S /R /UPDATE /ARGS --minimized", "/quiet"},
      {InstallMode::passive, "/P /R /UPDATE /ARGS --minimized", "/passive"},
  };
  for (const auto& c : cases) {
    const InstallerLaunch nsis = nsis_launch("C:/Temp/u/setup.exe", c.mode, {"--minimized"}, {});
    EXPECT_EQ(nsis.file, fs::path("C:/Temp/u/setup.exe"));
    EXPECT_EQ(nsis.parameters, c.nsis);
    // The last argument is the system root; msiexec is then looked up in its System32 folder.
    const InstallerLaunch msi = msi_launch("C:/Temp/u/p.msi", c.mode, {"--minimized"}, {}, "C:\\Windows");
    EXPECT_EQ(msi.file, fs::path("C:\\Windows") / "System32" / "msiexec.exe");
    EXPECT_EQ(msi.parameters, std::string("/i \"C:/Temp/u/p.msi\" ") + c.msi_mode +
                                  " /promptrestart AUTOLAUNCHAPP=True LAUNCHAPPARGS=\"--minimized\"");
  }
}

TEST(InstallerArguments, InstallerArgumentsGoLast) {
  // Configured installer arguments come after the application's arguments for NSIS, and for msi
  // after /promptrestart but before AUTOLAUNCHAPP.
  EXPECT_EQ(nsis_launch("s.exe", InstallMode::passive, {"a", "b"}, {"/D=C:\\Apps"}).parameters,
            "/P /R /UPDATE /ARGS a b /D=C:\\Apps");
  EXPECT_EQ(msi_launch("p.msi", InstallMode::quiet, {}, {"ALLUSERS=1"}, nullptr).parameters,
            "/i \"p.msi\" /quiet /promptrestart ALLUSERS=1 AUTOLAUNCHAPP=True LAUNCHAPPARGS=\"\"");
}

TEST(InstallerArguments, MsiexecWithoutSystemRoot) {
  // With no system root the file is the bare msiexec.exe name.
  EXPECT_EQ(msi_launch("p.msi", InstallMode::passive, {}, {}, nullptr).file, fs::path("msiexec.exe"));
}

TEST(InstallerArguments, MsiPropertyQuoting) {
  // An argument without spaces or quotes is kept; otherwise it is wrapped in doubled quotes and
  // each inner quote becomes four, e.g. two words becomes ""two words"", and an empty argument
  // gives four quotes.
  EXPECT_EQ(quote_msi_property_argument("--flag"), "--flag");
  EXPECT_EQ(quote_msi_property_argument("two words"), "\"\"two words\"\"");
  EXPECT_EQ(quote_msi_property_argument("say \"hi\""), "\"\"say \"\"\"\"hi\"\"\"\"\"\"");
  EXPECT_EQ(quote_msi_property_argument(""), "\"\"\"\"");
  // Inside LAUNCHAPPARGS the quoted arguments are joined by single spaces: "a" stays bare while "b
  // c" gets doubled quotes.
  EXPECT_EQ(msi_launch("p.msi", InstallMode::passive, {"a", "b c"}, {}, nullptr).parameters,
            "/i \"p.msi\" /passive /promptrestart AUTOLAUNCHAPP=True LAUNCHAPPARGS=\"a \"\"b c\"\"\"");
}

TEST(InstallModes, ParsedFromTheirSettingNames) {
  EXPECT_EQ(parse_install_mode("basicUi"), InstallMode::basic_ui);
  EXPECT_EQ(parse_install_mode("quiet"), InstallMode::quiet);
  EXPECT_EQ(parse_install_mode("passive"), InstallMode::passive);
  // Names are case-sensitive, so "Passive" is not read as passive.
  EXPECT_EQ(parse_install_mode("Passive"), std::nullopt);
}

}  // namespace
}  // namespace corvanite::updater
