#pragma once

// What the updater's tests share: a certificate authority and two minisign key pairs made at run
// time with Debian's openssl and minisign, packages signed with them, ZIP archives, and a launcher
// that only records what it would start.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/updater/updater_installer.h"

namespace corvanite::updater::testing {

using Bytes = std::vector<std::uint8_t>;

std::filesystem::path make_temp_folder(const std::string& prefix);
Bytes read_bytes(const std::filesystem::path& path);
std::string read_text(const std::filesystem::path& path);
void write_bytes(const std::filesystem::path& path, const Bytes& bytes);
std::string base64(const std::string& bytes);
Bytes to_bytes(const std::string& text);
// Runs a shell command line; throws with its output when it fails.
void run(const std::string& command_line);

struct MinisignKeyPair {
  std::filesystem::path public_key_file;
  std::filesystem::path secret_key_file;
  std::string pubkey_setting() const;  // base64 of the public-key file, as the settings hold it
};

// Made once per test program in a private temporary folder, removed at exit.
struct TestMaterial {
  std::filesystem::path folder;
  std::filesystem::path ca_file;
  std::filesystem::path server_chain_file;
  std::filesystem::path server_key_file;
  MinisignKeyPair key;    // the configured key
  MinisignKeyPair other;  // a key the updater does not know
};
const TestMaterial& material();

enum class SignatureKind { prehashed, legacy };

// The base64 of the signature file that Debian's minisign writes for `bytes`.
std::string sign(const Bytes& bytes, const MinisignKeyPair& key, SignatureKind kind = SignatureKind::prehashed,
                 const std::string& trusted_comment = "timestamp:1765000000\tfile:corvanite-installer.exe");

// A ZIP archive holding the named entries, in order.
Bytes make_zip(const std::vector<std::pair<std::string, std::string>>& entries);

// A tiny Windows executable stand-in ("MZ" and some bytes) and an MSI stand-in.
Bytes fake_executable(const std::string& marker = "installer");
Bytes fake_msi(const std::string& marker = "package");

struct LaunchRecord {
  InstallerLaunch launch;
  bool file_existed = false;
  Bytes file_bytes;  // the installer's contents at launch time, when it is a file
};

class RecordingLauncher final : public Launcher {
 public:
  void launch(const InstallerLaunch& launch) override;
  std::vector<LaunchRecord> launches;
};

// Every file (not folder) below `folder`, recursively.
std::vector<std::filesystem::path> files_below(const std::filesystem::path& folder);

}  // namespace corvanite::updater::testing
