// The vault file reader and writer at a low work factor (the reader accepts any up to 23), so that
// every malformed layer can be tried quickly. Work factor 19 itself: vault_work_factor_test.cpp.

#include <gtest/gtest.h>
#ifndef _WIN32
#include <sys/resource.h>
#endif

#include <csignal>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "main/vault/age_envelope.h"
#include "main/vault/lz4_block.h"
#include "main/vault/vault_file.h"
#include "main/vault/vault_key.h"
#include "platform/os/io_error.h"
#include "vault_test_support.h"

namespace corvanite::vault {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;
using testing::desktop_state;
using testing::full_state;
using testing::secure;

// Work factor for every save in this file except the header layout test, which uses 12. The header
// tests search for the literal text " 10\n" written from this value, so changing it means changing
// those replace_text patterns too.
constexpr int kFastWorkFactor = 10;

// The key is derived once and kept in a function-local static, so every test shares it. The other
// passphrases in WrongPassphraseIsRefused must each give a different key.
const SecureBytes& key() {
  static const SecureBytes k = hash_vault_password("correct horse battery staple");
  return k;
}

// On an encode failure this records a non-fatal failure with the error text and returns an empty
// vector. The calling test keeps running, and its size or decode checks fail next.
Bytes encode(const State& state, int work_factor = kFastWorkFactor) {
  std::string error;
  auto file = encode_vault_file(state, key(), &error, work_factor);
  EXPECT_TRUE(file) << error;
  return file.value_or(Bytes{});
}

// A state whose LZ4 block spans four age chunks: the values do not compress.
State multi_chunk_state() {
  State state = desktop_state();
  // The fixed seed makes the noise, and so the file size and chunk count, the same on every run.
  // AFlippedByteInEveryChunkIsRefused relies on that.
  std::mt19937 rng(3);
  std::string noise(200000, '\0');
  for (auto& c : noise) c = static_cast<char>(rng());
  // The third field is nullopt, so the entry has no expiry, like desktop_state's entries.
  state.clients[0].store.push_back({secure("noise"), secure(noise), std::nullopt});
  return state;
}

// Finds the "\n--- " that opens the MAC line, then the line feed that ends that line. Returns the
// index just past it, where the payload nonce begins. It assumes a MAC line is present, which
// holds for encode's output.
std::size_t header_end(const Bytes& file) {
  const std::string text(file.begin(), file.end());
  return text.find('\n', text.find("\n--- ") + 1) + 1;
}

// Reads the whole file as raw bytes. A missing file just fails the stream and gives an empty
// vector.
Bytes read_bytes(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Each instance gets its own directory under the system temp path, named from the process id and a
// per-process counter. Two TempDirs in one run never share a path. The destructor removes the
// directory and everything in it.
class TempDir {
 public:
  TempDir() {
    path_ = fs::temp_directory_path() / ("corvanite-vault-test-" + std::to_string(::getpid()) + "-" + std::to_string(counter_++));
    // Clears anything left at this path by an earlier process that had the same pid.
    fs::remove_all(path_);
    fs::create_directories(path_);
  }
  ~TempDir() { fs::remove_all(path_); }
  const fs::path& path() const { return path_; }
  std::vector<std::string> names() const {
    std::vector<std::string> out;
    for (const auto& e : fs::directory_iterator(path_)) out.push_back(e.path().filename().string());
    // Sorted, so comparisons with expected name lists do not depend on directory iteration order.
    std::sort(out.begin(), out.end());
    return out;
  }

 private:
  static inline int counter_ = 0;
  fs::path path_;
};

// The three states give a one-chunk file, one with every layout part, and one whose payload spans
// several chunks.
TEST(VaultFile, RoundTripsAndStartsWithMagicAndVersion) {
  for (const State& state : {desktop_state(), full_state(), multi_chunk_state()}) {
    const Bytes file = encode(state);
    ASSERT_GE(file.size(), kMinimumFileSize);
    // Five magic bytes, then the version as two little-endian bytes: byte 5 is 3 and byte 6, the
    // high byte, is 0.
    EXPECT_EQ(std::string(file.begin(), file.begin() + 7), std::string("PARTI\x03\x00", 7));
    const auto read = decode_vault_file(file, key());
    ASSERT_TRUE(read.state) << read.error;
    EXPECT_EQ(*read.state, state);
  }
}

TEST(VaultFile, HeaderHasTheFourLinesOfTheLayout) {
  const Bytes file = encode(desktop_state(), 12);
  // Skips the 7-byte prefix and stops at header_end. The text then holds exactly the age header
  // lines, each ending in a line feed.
  const std::string text(file.begin() + 7, file.begin() + static_cast<std::ptrdiff_t>(header_end(file)));
  std::vector<std::string> lines;
  for (std::size_t start = 0, lf; (lf = text.find('\n', start)) != std::string::npos; start = lf + 1)
    lines.push_back(text.substr(start, lf - start));
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[0], "age-encryption.org/v1");
  // "-> scrypt " is 10 characters, the salt 22, then a space and the two-digit work factor: 35 in
  // all.
  ASSERT_EQ(lines[1].size(), 10u + 22 + 1 + 2);
  EXPECT_TRUE(lines[1].starts_with("-> scrypt "));
  EXPECT_TRUE(lines[1].ends_with(" 12"));
  EXPECT_EQ(lines[2].size(), 43u);
  EXPECT_EQ(lines[3].size(), 4u + 43);
  EXPECT_TRUE(lines[3].starts_with("--- "));
  // Nonce, then one final chunk: the LZ4 block plus its tag.
  const std::size_t payload = file.size() - header_end(file) - age::kNonceSize;
  EXPECT_EQ(payload, lz4::compress_block(*serialize_state(desktop_state())).size() + age::kTagSize);
}

TEST(VaultFile, TwoSavesOfOneStateDifferButReadTheSame) {
  const Bytes a = encode(desktop_state());
  const Bytes b = encode(desktop_state());
  EXPECT_NE(a, b);
  // Fresh salt, wrapped key, MAC and nonce.
  EXPECT_NE(Bytes(a.begin() + 7, a.begin() + 80), Bytes(b.begin() + 7, b.begin() + 80));
  EXPECT_EQ(*decode_vault_file(a, key()).state, *decode_vault_file(b, key()).state);
}

TEST(VaultFile, WrongPassphraseIsRefused) {
  const Bytes file = encode(desktop_state());
  // The variants differ by one trailing or leading blank, are empty, or are one character. All of
  // them get the single shared message, which does not tell a wrong password from damage.
  for (const char* other : {"correct horse battery staple ", " correct horse battery staple", "", "x"}) {
    const auto read = decode_vault_file(file, hash_vault_password(other));
    EXPECT_FALSE(read.state);
    EXPECT_EQ(read.error, "wrong password, or the vault file is damaged");
  }
}

TEST(VaultFile, EveryTruncationIsRefused) {
  const Bytes file = encode(State{});
  // Tries every prefix length from 0 up to one short of the full file. Lengths below
  // kMinimumFileSize must get the length-check text; longer ones fail later with some other
  // non-empty text.
  for (std::size_t len = 0; len < file.size(); ++len) {
    const auto read = decode_vault_file(std::span(file.data(), len), key());
    EXPECT_FALSE(read.state) << len;
    EXPECT_FALSE(read.error.empty()) << len;
    if (len < kMinimumFileSize) {
      EXPECT_EQ(read.error, "the vault file is too short to be a vault");
    }
  }
}

TEST(VaultFile, A172ByteFileIsRefusedBeforeDecryption) {
  Bytes file = encode(desktop_state());
  // Since this gets the too-short text, kMinimumFileSize is above 172. The length check therefore
  // runs before any scrypt work.
  file.resize(172);
  EXPECT_EQ(decode_vault_file(file, key()).error, "the vault file is too short to be a vault");
}

// Replaces only the first occurrence. If from is absent, the EXPECT records a failure, and replace
// then throws std::out_of_range on npos, which ends the test.
Bytes replace_text(Bytes file, const std::string& from, const std::string& to) {
  std::string text(file.begin(), file.end());
  const auto at = text.find(from);
  EXPECT_NE(at, std::string::npos) << from;
  text.replace(at, from.size(), to);
  return Bytes(text.begin(), text.end());
}

TEST(VaultFile, EveryHeaderFieldChangedIsRefused) {
  const Bytes file = encode(desktop_state());
  const std::string text(file.begin(), file.end());
  // salt_at is the first salt character. body_at is the start of the wrapped-key line. mac_at is
  // the first MAC character.
  const std::size_t salt_at = text.find("-> scrypt ") + 10;
  const std::size_t body_at = text.find('\n', salt_at) + 1;
  const std::size_t mac_at = text.find("--- ") + 4;
  const std::size_t nonce_at = header_end(file);

  auto with_byte = [&](std::size_t at, std::uint8_t value) {
    Bytes f = file;
    f[at] = value;
    return f;
  };
  // Sets the byte to 'A', or to 'B' if it already is 'A'. The byte always changes but stays a
  // valid base64 character, so the check that fails is authentication, not decoding.
  auto next_char = [&](std::size_t at) { return with_byte(at, file[at] == 'A' ? 'B' : 'A'); };
  // Cases are read back by position below: 1 and 2 are the version bytes, 9 is work factor 24.
  // Inserting a case earlier in the list shifts those indexes. An allowed but different work
  // factor, such as 11, derives another scrypt key and so fails to unwrap.
  const std::vector<std::pair<const char*, Bytes>> cases = {
      {"magic", with_byte(0, 'Q')},
      {"version 2", with_byte(5, 2)},
      {"version 4", with_byte(5, 4)},
      {"version high byte", with_byte(6, 1)},
      {"age version line", replace_text(file, "age-encryption.org/v1", "age-encryption.org/v2")},
      {"recipient type", replace_text(file, "-> scrypt ", "-> scrypu ")},
      {"recipient type X25519", replace_text(file, "-> scrypt ", "-> X25519 ")},
      {"salt", next_char(salt_at + 3)},
      {"salt length", replace_text(file, text.substr(salt_at, 22), text.substr(salt_at, 21))},
      {"work factor 24", replace_text(file, " 10\n", " 24\n")},
      {"work factor with leading zero", replace_text(file, " 10\n", " 010\n")},
      {"work factor 0", replace_text(file, " 10\n", " 0\n")},
      {"work factor 11", replace_text(file, " 10\n", " 11\n")},
      {"extra argument", replace_text(file, " 10\n", " 10 x\n")},
      {"wrapped key", next_char(body_at + 5)},
      {"wrapped key length", replace_text(file, text.substr(body_at, 43) + "\n", text.substr(body_at, 42) + "\n")},
      {"second stanza", replace_text(file, "\n--- ", "\n-> scrypt " + text.substr(salt_at, 22) + " 10\n" + text.substr(body_at, 43) + "\n--- ")},
      {"MAC", next_char(mac_at + 10)},
      {"MAC line without blank", replace_text(file, "--- ", "---")},
      {"nonce", with_byte(nonce_at + 3, file[nonce_at + 3] ^ 1)},
      {"carriage return", replace_text(file, "\n--- ", "\r\n--- ")},
  };
  for (const auto& [name, changed] : cases) {
    SCOPED_TRACE(name);
    const auto read = decode_vault_file(changed, key());
    EXPECT_FALSE(read.state);
    EXPECT_FALSE(read.error.empty());
  }
  EXPECT_EQ(decode_vault_file(cases[1].second, key()).error, "unsupported vault file version 2");
  EXPECT_EQ(decode_vault_file(cases[2].second, key()).error, "unsupported vault file version 4");
  // Work factor 24 is stopped by the limit check, which has its own message, not by failed
  // authentication.
  EXPECT_EQ(decode_vault_file(cases[9].second, key()).error,
            "the vault file is damaged: scrypt work factor 24 is above the limit of 23");
}

TEST(VaultFile, AFlippedByteInEveryChunkIsRefused) {
  const Bytes file = encode(multi_chunk_state());
  // First byte of chunk data, after the header and the nonce.
  const std::size_t start = header_end(file) + age::kNonceSize;
  // A full chunk on disk is kChunkSize plaintext bytes plus one tag.
  const std::size_t chunk = age::kChunkSize + age::kTagSize;
  // Ceiling division, so a shorter last chunk is counted too.
  const std::size_t chunks = (file.size() - start + chunk - 1) / chunk;
  ASSERT_GE(chunks, 4u);
  for (std::size_t i = 0; i < chunks; ++i) {
    for (std::size_t within : {std::size_t{0}, std::size_t{1000}}) {
      Bytes f = file;
      // Offsets 0 and 1000 within each chunk. The min keeps an offset inside the shorter last
      // chunk within the file.
      const std::size_t at = std::min(start + i * chunk + within, file.size() - 1);
      f[at] ^= 0x40;
      const auto read = decode_vault_file(f, key());
      EXPECT_FALSE(read.state) << i;
      // The message numbers chunks from 1, so a flip in chunk index i expects "chunk i+1".
      EXPECT_NE(read.error.find("chunk " + std::to_string(i + 1) + " failed authentication"), std::string::npos)
          << read.error;
    }
  }
  // The last tag too, and a chunk cut short.
  Bytes f = file;
  f.back() ^= 1;
  EXPECT_FALSE(decode_vault_file(f, key()).state);
  f = file;
  // Cuts the file 10 bytes into the second chunk.
  f.resize(start + chunk + 10);
  EXPECT_FALSE(decode_vault_file(f, key()).state);
}

// An envelope that is sound around an inner layer that is not.
Bytes wrap(const Bytes& lz4_block) {
  // Encrypts the given bytes as the payload with the real key. The envelope authenticates, so only
  // the LZ4 or state layer inside can fail.
  const auto envelope = age::encrypt_with_passphrase(lz4_block, key(), kFastWorkFactor);
  return testing::with_vault_prefix(*envelope);
}

TEST(VaultFile, BrokenInnerLayersAreRefused) {
  const auto state_bytes = *serialize_state(desktop_state());
  const auto good_block = lz4::compress_block(state_bytes);
  Bytes block(good_block.begin(), good_block.end());
  EXPECT_TRUE(decode_vault_file(wrap(block), key()).state);

  // In LZ4 block format, token 0x10 means one literal and a match. The literal is 'a', then comes
  // a two-byte little-endian match offset, here 0.
  EXPECT_EQ(decode_vault_file(wrap({0x10, 'a', 0x00, 0x00}), key()).error,
            "the vault file is damaged: LZ4 match offset is zero");
  // Offset 5 points five bytes back, but only one byte has been written so far.
  EXPECT_EQ(decode_vault_file(wrap({0x10, 'a', 0x05, 0x00}), key()).error,
            "the vault file is damaged: LZ4 match offset reaches before the start of the output");

  // Compressing all but the last serialized byte gives a valid LZ4 block whose state ends one byte
  // early.
  const auto short_state = lz4::compress_block(std::span(state_bytes.data(), state_bytes.size() - 1));
  EXPECT_EQ(decode_vault_file(wrap(Bytes(short_state.begin(), short_state.end())), key()).error,
            "the vault file is damaged: vault state ends early");

  auto tagged = state_bytes;
  // The last byte is desktop_state's last-scan tag, 0 for absent. A tag of 2 is neither absent nor
  // present.
  tagged.back() = 2;
  const auto tagged_block = lz4::compress_block(tagged);
  EXPECT_EQ(decode_vault_file(wrap(Bytes(tagged_block.begin(), tagged_block.end())), key()).error,
            "the vault file is damaged: vault state has an optional tag of 2");
}

// Random damage anywhere in a small file: every variant is refused with a text, none crashes (this
// suite also runs under AddressSanitizer).
TEST(VaultFile, RandomDamageIsRefused) {
  const Bytes file = encode(full_state());
  std::mt19937 rng(2024);
  // The fixed seed makes the 400 variants the same on every run. Step i % 4 picks the damage: flip
  // one bit, delete a byte, insert a random byte, or overwrite two bytes.
  for (int i = 0; i < 400; ++i) {
    Bytes f = file;
    switch (i % 4) {
      case 0:
        f[rng() % f.size()] ^= static_cast<std::uint8_t>(1u << (rng() % 8));
        break;
      case 1:
        f.erase(f.begin() + static_cast<std::ptrdiff_t>(rng() % f.size()));
        break;
      case 2:
        f.insert(f.begin() + static_cast<std::ptrdiff_t>(rng() % f.size()), static_cast<std::uint8_t>(rng()));
        break;
      default:
        f[rng() % f.size()] = static_cast<std::uint8_t>(rng());
        f[rng() % f.size()] = static_cast<std::uint8_t>(rng());
        break;
    }
    // Overwrites can write back the same values. An unchanged file would decode, so it is skipped.
    if (f == file) continue;
    const auto read = decode_vault_file(f, key());
    EXPECT_FALSE(read.state) << i;
    EXPECT_FALSE(read.error.empty()) << i;
  }
}

TEST(VaultFileOnDisk, FirstSaveCreatesTheDirectoryAndLeavesOnlyTheFile) {
  TempDir dir;
  const fs::path target = dir.path() / "app" / "data" / "corvanite.vault";
  // write_vault_file returns an optional error text, and an empty result means success. The
  // target's two missing parent directories are created by the call.
  ASSERT_FALSE(write_vault_file(target, desktop_state(), key(), kFastWorkFactor));
  // A fresh encode has the same length, since a new salt, nonce and keys change the bytes but not
  // their count.
  EXPECT_EQ(read_bytes(target).size(), encode(desktop_state()).size());
  const auto read = read_vault_file(target, key());
  ASSERT_TRUE(read.state) << read.error;
  EXPECT_EQ(*read.state, desktop_state());
#ifndef _WIN32  // Windows keeps no POSIX mode bits; the profile folder's access list guards the file
  // Masked to the permission bits: owner read and write only.
  EXPECT_EQ(fs::status(target).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
#endif
  // A second save replaces it in one rename; no temporary file stays behind.
  ASSERT_FALSE(write_vault_file(target, full_state(), key(), kFastWorkFactor));
  EXPECT_EQ(*read_vault_file(target, key()).state, full_state());
  std::vector<std::string> names;
  // Lists the vault's directory, so a temporary file left beside the vault would show up here.
  for (const auto& e : fs::directory_iterator(target.parent_path())) names.push_back(e.path().filename().string());
  EXPECT_EQ(names, std::vector<std::string>{"corvanite.vault"});
}

TEST(VaultFileOnDisk, APathWithoutParentIsAnError) {
  // The bare file name has an empty parent path. value_or("") turns an unexpected success into a
  // mismatch.
  EXPECT_EQ(write_vault_file("corvanite.vault.nonexistent-here", desktop_state(), key(), kFastWorkFactor).value_or(""),
            "the vault path has no parent directory");
}

TEST(VaultFileOnDisk, MissingFileGivesTheIoErrorText) {
  TempDir dir;
  const auto read = read_vault_file(dir.path() / "none.vault", key());
  EXPECT_FALSE(read.state);
#ifdef _WIN32
  EXPECT_EQ(read.error, io_error_text(2));  // ERROR_FILE_NOT_FOUND, in the system's words
  EXPECT_NE(read.error.find(" (os error 2)"), std::string::npos);
#else
  // The text is the system message followed by " (os error N)"; 2 is the not-found code here.
  EXPECT_EQ(read.error, "No such file or directory (os error 2)");
#endif
}

// A save that fails anywhere before the rename keeps the previous file byte for byte.
TEST(VaultFileOnDisk, FailedSavesLeaveTheOldFileWhole) {
  TempDir dir;
  const fs::path target = dir.path() / "corvanite.vault";
  ASSERT_FALSE(write_vault_file(target, desktop_state(), key(), kFastWorkFactor));
  const Bytes before = read_bytes(target);

  // The state cannot be serialized.
  State bad = desktop_state();
  // One billion nanoseconds is outside the 0 to 999,999,999 range, so serialize_state refuses this
  // state.
  bad.clients[0].created_at.nanoseconds = 1'000'000'000;
  EXPECT_TRUE(write_vault_file(target, bad, key(), kFastWorkFactor));
  EXPECT_EQ(read_bytes(target), before);

#ifndef _WIN32
  // The disk fills up in the middle of the temporary file (a file-size limit stands in for it).
  struct sigaction ignore {}, old {};
  ignore.sa_handler = SIG_IGN;
  // Ignoring SIGXFSZ makes a write past the size limit fail with an error instead of ending the
  // process. Both the limit and the old handler are restored right after the one write, before any
  // assertion can return early.
  sigaction(SIGXFSZ, &ignore, &old);
  rlimit saved{};
  getrlimit(RLIMIT_FSIZE, &saved);
  rlimit small = saved;
  // 4096 bytes is far below the size of the multi-chunk file, so the temporary file hits the limit
  // partway through.
  small.rlim_cur = 4096;
  setrlimit(RLIMIT_FSIZE, &small);
  const auto error = write_vault_file(target, multi_chunk_state(), key(), kFastWorkFactor);
  setrlimit(RLIMIT_FSIZE, &saved);
  sigaction(SIGXFSZ, &old, nullptr);
  ASSERT_TRUE(error);
  EXPECT_EQ(*error, "File too large (os error 27)");
  EXPECT_EQ(read_bytes(target), before);
  // Only the vault is left, so the partly written temporary file was removed.
  EXPECT_EQ(dir.names(), std::vector<std::string>{"corvanite.vault"});
#endif

  // The rename is refused: a directory stands where the file should go.
  const fs::path blocked = dir.path() / "blocked.vault";
  // A non-empty directory stands at the target path, so the final rename onto it fails.
  fs::create_directories(blocked / "inside");
  EXPECT_TRUE(write_vault_file(blocked, desktop_state(), key(), kFastWorkFactor));
  EXPECT_TRUE(fs::is_directory(blocked / "inside"));
  EXPECT_EQ(dir.names(), (std::vector<std::string>{"blocked.vault", "corvanite.vault"}));
  // The earlier vault still opens with its original state.
  EXPECT_EQ(*read_vault_file(target, key()).state, desktop_state());
}

TEST(VaultFileOnDisk, FailedReadLeavesTheFileAsItIs) {
  TempDir dir;
  const fs::path target = dir.path() / "corvanite.vault";
  ASSERT_FALSE(write_vault_file(target, desktop_state(), key(), kFastWorkFactor));
  const Bytes before = read_bytes(target);
  // The write time is checked too: a failed read must not rewrite or touch the file.
  const auto write_time = fs::last_write_time(target);
  EXPECT_FALSE(read_vault_file(target, hash_vault_password("wrong")).state);
  EXPECT_EQ(read_bytes(target), before);
  EXPECT_EQ(fs::last_write_time(target), write_time);
}

}  // namespace
}  // namespace corvanite::vault
