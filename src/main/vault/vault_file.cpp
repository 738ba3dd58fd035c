/*
 * Builds and reads the on-disk vault. Writing serializes the state, compresses it into one LZ4
 * block, wraps it in an age passphrase envelope keyed by the raw vault key, and puts the magic and
 * a little-endian version in front. Reading runs the layers in reverse, stops at the first one
 * that refuses, and maps age's failure classes to texts for the user. Writing goes through a
 * temporary file beside the target, created exclusively, flushed and then renamed over the target,
 * with separate Windows and POSIX code for the file calls.
 */
#include "main/vault/vault_file.h"

#include <cerrno>
#include <system_error>

#include "platform/os/io_error.h"
#include "main/vault/lz4_block.h"
#include "platform/os/random_source.h"
#include "main/vault/vault_key.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace corvanite::vault {
namespace {

// Six random bytes become a dot and twelve lower-case hex digits, high nibble first, so a byte
// 0xa7 gives "a7". Returns nothing when the system random source fails.
std::optional<std::string> temporary_suffix() {
  std::uint8_t random[6];
  if (!fill_system_random(random)) return std::nullopt;
  static constexpr char kHex[] = "0123456789abcdef";
  std::string suffix = ".";
  for (std::uint8_t b : random) {
    suffix += kHex[b >> 4];
    suffix += kHex[b & 15];
  }
  return suffix;
}

#ifdef _WIN32

std::optional<std::string> write_new_file(const std::filesystem::path& path, std::span<const std::uint8_t> bytes,
                                          bool& created) {
  // CREATE_NEW fails when the name already exists, so an existing file is not written over. In
  // that case created stays false and the caller does not delete it.
  HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return last_io_error_text();
  created = true;
  std::size_t done = 0;
  while (done < bytes.size()) {
    DWORD wrote = 0;
    // WriteFile takes a DWORD count, so each call writes at most 1 GiB and the loop adds up
    // partial writes.
    const DWORD want = static_cast<DWORD>(std::min<std::size_t>(bytes.size() - done, 1u << 30));
    if (!WriteFile(file, bytes.data() + done, want, &wrote, nullptr)) {
      auto error = last_io_error_text();
      CloseHandle(file);
      return error;
    }
    done += wrote;
  }
  // The content is flushed to disk before replace_file renames it over the target.
  if (!FlushFileBuffers(file)) {
    auto error = last_io_error_text();
    CloseHandle(file);
    return error;
  }
  if (!CloseHandle(file)) return last_io_error_text();
  return std::nullopt;
}

std::optional<std::string> replace_file(const std::filesystem::path& from, const std::filesystem::path& to) {
  if (!MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
    return last_io_error_text();
  return std::nullopt;
}

#else

std::optional<std::string> write_new_file(const std::filesystem::path& path, std::span<const std::uint8_t> bytes,
                                          bool& created) {
  // O_EXCL does the job of CREATE_NEW here. Mode 0600, narrowed further by the umask, gives at
  // most owner read and write.
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0) return last_io_error_text();
  created = true;
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t wrote = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (wrote < 0) {
      // An interrupted write is retried. A short write advances done and the loop writes the rest.
      if (errno == EINTR) continue;
      auto error = last_io_error_text();
      ::close(fd);
      return error;
    }
    done += static_cast<std::size_t>(wrote);
  }
  if (::fsync(fd) != 0) {
    auto error = last_io_error_text();
    ::close(fd);
    return error;
  }
  if (::close(fd) != 0) return last_io_error_text();
  return std::nullopt;
}

std::optional<std::string> replace_file(const std::filesystem::path& from, const std::filesystem::path& to) {
  // rename replaces the target in one step within a file system, so readers see either the old
  // file or the new one.
  if (::rename(from.c_str(), to.c_str()) != 0) return last_io_error_text();
  // Make the rename itself durable; the new content is already on disk.
  const auto parent = to.parent_path().empty() ? std::filesystem::path(".") : to.parent_path();
  const int dir = ::open(parent.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  // When the directory cannot be opened, the rename still counts as done.
  if (dir >= 0) {
    ::fsync(dir);
    ::close(dir);
  }
  return std::nullopt;
}

#endif

std::optional<std::string> read_whole_file(const std::filesystem::path& path, std::vector<std::uint8_t>& out) {
#ifdef _WIN32
  // The share flags let other handles read, write or delete the file while this read is running.
  HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                            nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return last_io_error_text();
  std::uint8_t buffer[65536];
  while (true) {
    DWORD got = 0;
    if (!ReadFile(file, buffer, sizeof buffer, &got, nullptr)) {
      auto error = last_io_error_text();
      CloseHandle(file);
      return error;
    }
    if (got == 0) break;
    // Bytes are appended, so out holds just this file only when the caller passes it empty.
    out.insert(out.end(), buffer, buffer + got);
  }
  CloseHandle(file);
#else
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return last_io_error_text();
  std::uint8_t buffer[65536];
  while (true) {
    const ssize_t got = ::read(fd, buffer, sizeof buffer);
    if (got < 0) {
      if (errno == EINTR) continue;
      auto error = last_io_error_text();
      ::close(fd);
      return error;
    }
    if (got == 0) break;
    out.insert(out.end(), buffer, buffer + got);
  }
  ::close(fd);
#endif
  return std::nullopt;
}

}  // namespace

std::optional<std::vector<std::uint8_t>> encode_vault_file(const State& state, std::span<const std::uint8_t> key,
                                                           std::string* error, int work_factor) {
  std::optional<SecureBytes> serialized = serialize_state(state);
  if (!serialized) {
    if (error != nullptr) *error = "the vault state holds a time the vault file cannot carry";
    return std::nullopt;
  }
  const SecureBytes block = lz4::compress_block(*serialized);
  // Freeing the serialized plaintext here lets the guarded allocator wipe it before scrypt runs.
  serialized.reset();
  std::string age_error;
  auto envelope = age::encrypt_with_passphrase(block, key, work_factor, &age_error);
  if (!envelope) {
    if (error != nullptr) *error = "the vault file cannot be encrypted: " + age_error;
    return std::nullopt;
  }
  std::vector<std::uint8_t> file(kMagic.begin(), kMagic.end());
  // Version 3 is written as the bytes 03 00, low byte first.
  file.push_back(static_cast<std::uint8_t>(kFormatVersion & 0xff));
  file.push_back(static_cast<std::uint8_t>(kFormatVersion >> 8));
  file.insert(file.end(), envelope->begin(), envelope->end());
  return file;
}

ReadOutcome decode_vault_file(std::span<const std::uint8_t> file, std::span<const std::uint8_t> key,
                              int max_work_factor) {
  if (file.size() < kMinimumFileSize) return {std::nullopt, "the vault file is too short to be a vault"};
  if (!std::equal(kMagic.begin(), kMagic.end(), file.begin())) return {std::nullopt, "not a vault file"};
  // Bytes 0 to 4 are the magic and bytes 5 and 6 the version, so the age envelope starts at byte
  // 7.
  const unsigned version = file[5] | (unsigned{file[6]} << 8);
  if (version != kFormatVersion)
    return {std::nullopt, "unsupported vault file version " + std::to_string(version)};

  SecureBytes block;
  const auto decrypted = age::decrypt_with_passphrase(file.subspan(7), key, max_work_factor, block);
  switch (decrypted.failure) {
    case age::Failure::none:
      break;
    case age::Failure::no_match:
      // Only age's message for a scrypt stanza that the key does not open is reported as a
      // possible wrong password. Every other no-match cause and every other failure class reads as
      // damage.
      if (decrypted.message == age::kWrongPassphrase) return {std::nullopt, "wrong password, or the vault file is damaged"};
      return {std::nullopt, "the vault file is damaged: " + decrypted.message};
    default:
      return {std::nullopt, "the vault file is damaged: " + decrypted.message};
  }
  SecureBytes serialized;
  if (auto lz4_error = lz4::decompress_block(block, serialized))
    return {std::nullopt, "the vault file is damaged: " + *lz4_error};
  block.clear();
  std::string state_error;
  auto state = parse_state(serialized, &state_error);
  if (!state) return {std::nullopt, "the vault file is damaged: " + state_error};
  return {std::move(state), {}};
}

std::optional<std::string> write_vault_file(const std::filesystem::path& target, const State& state,
                                            std::span<const std::uint8_t> key, int work_factor) {
  std::error_code ec;
  const bool exists = std::filesystem::exists(target, ec);
  if (!exists) {
    const auto parent = target.parent_path();
    // A bare file name has no directory to create, so a new vault needs a directory part in its
    // path.
    if (parent.empty()) return "the vault path has no parent directory";
    std::filesystem::create_directories(parent, ec);
    if (ec) return io_error_text(ec);
  }
  std::string error;
  const auto file = encode_vault_file(state, key, &error, work_factor);
  if (!file) return error;

  const auto suffix = temporary_suffix();
  if (!suffix) return "the system random source gave no bytes";
  std::filesystem::path temporary = target;
  temporary += *suffix;
  bool created = false;
  auto failure = write_new_file(temporary, *file, created);
  if (!failure) failure = replace_file(temporary, target);
  // created is true only when this call made the temporary file, so a name that already existed is
  // left alone. After a failed rename, the target still holds its old content.
  if (failure && created) std::filesystem::remove(temporary, ec);  // the old file is still whole
  return failure;
}

ReadOutcome read_vault_file(const std::filesystem::path& path, std::span<const std::uint8_t> key) {
  std::vector<std::uint8_t> file;
  if (auto error = read_whole_file(path, file)) return {std::nullopt, *error};
  return decode_vault_file(file, key);
}

}  // namespace corvanite::vault
