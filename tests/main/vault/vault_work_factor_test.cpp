// The vault file at the work factor it is written with (19: scrypt with 512 MiB), and the age layer
// against Debian's Go implementation of age in both directions. Few cases: each scrypt at 19 costs
// about half a second and 512 MiB.

#include <gtest/gtest.h>
#include <lz4.h>

#include <cstdlib>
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
#include "vault_test_support.h"

namespace corvanite::vault {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

Bytes read_bytes(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void write_bytes(const fs::path& p, std::span<const std::uint8_t> b) {
  std::ofstream out(p, std::ios::binary);
  out.write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
}

std::string hex(std::span<const std::uint8_t> b) {
  static const char* digits = "0123456789abcdef";
  std::string out;
  for (auto c : b) {
    out += digits[c >> 4];
    out += digits[c & 15];
  }
  return out;
}

class WorkDir : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() /
           ("corvanite-vault-wf-" + std::to_string(::getpid()) + "-" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }

  // Runs the Go helper; true when it exits 0.
  static bool go_age(const std::string& args, const fs::path& in, const fs::path& out) {
    const std::string command =
        std::string("'") + CORVANITE_AGE_INTEROP + "' " + args + " < '" + in.string() + "' > '" + out.string() + "'";
    return std::system(command.c_str()) == 0;
  }

  fs::path dir_;
};

// A key with the bytes a terminal could never carry: zero, line feed, high bytes.
SecureBytes awkward_key() {
  SecureBytes k = hash_vault_password("interop");
  k[0] = 0;
  k[1] = '\n';
  k[2] = 0xff;
  return k;
}

TEST_F(WorkDir, SaveWritesWorkFactor19AndOpensAgain) {
  const auto key = hash_vault_password("pass phrase");
  const fs::path target = dir_ / "corvanite.vault";
  ASSERT_FALSE(write_vault_file(target, testing::desktop_state(), key));
  const Bytes file = read_bytes(target);
  const std::string text(file.begin(), file.end());
  const auto stanza = text.find("-> scrypt ");
  ASSERT_NE(stanza, std::string::npos);
  EXPECT_EQ(text.substr(stanza + 10 + 22, 4), " 19\n");
  const auto read = read_vault_file(target, key);
  ASSERT_TRUE(read.state) << read.error;
  EXPECT_EQ(*read.state, testing::desktop_state());
}

// Files the project writes are read by Go's age with the raw 32-byte key as passphrase; the payload
// is an LZ4 block that liblz4 decodes to the serialized state.
TEST_F(WorkDir, GoAgeDecryptsWhatTheProjectWrites) {
  const auto key = awkward_key();
  const fs::path target = dir_ / "corvanite.vault";
  const State state = testing::full_state();
  ASSERT_FALSE(write_vault_file(target, state, key));
  const Bytes file = read_bytes(target);
  write_bytes(dir_ / "body.age", std::span(file).subspan(7));
  ASSERT_TRUE(go_age("decrypt " + hex(key), dir_ / "body.age", dir_ / "block.lz4"));
  const Bytes block = read_bytes(dir_ / "block.lz4");
  const auto serialized = *serialize_state(state);
  Bytes out(serialized.size() + 64);
  const int n = LZ4_decompress_safe(reinterpret_cast<const char*>(block.data()), reinterpret_cast<char*>(out.data()),
                                    static_cast<int>(block.size()), static_cast<int>(out.size()));
  ASSERT_EQ(n, static_cast<int>(serialized.size()));
  EXPECT_TRUE(std::equal(serialized.begin(), serialized.end(), out.begin()));
}

TEST_F(WorkDir, GoAgeRefusesTheProjectsFileUnderAnotherKey) {
  const auto key = awkward_key();
  std::string error;
  const auto file = encode_vault_file(testing::desktop_state(), key, &error, 12);
  ASSERT_TRUE(file) << error;
  write_bytes(dir_ / "body.age", std::span(*file).subspan(7));
  auto other = key;
  other[31] ^= 1;
  EXPECT_FALSE(go_age("decrypt " + hex(other), dir_ / "body.age", dir_ / "out"));
  EXPECT_TRUE(go_age("decrypt " + hex(key), dir_ / "body.age", dir_ / "out"));
}

// Go's age writes, the project reads: several payload sizes around the chunk boundary.
TEST_F(WorkDir, TheProjectReadsWhatGoAgeWrites) {
  const auto key = awkward_key();
  std::mt19937 rng(11);
  for (std::size_t size : {std::size_t{0}, std::size_t{1}, age::kChunkSize, age::kChunkSize + 1, 3 * age::kChunkSize + 5}) {
    SCOPED_TRACE(size);
    Bytes plain(size);
    for (auto& b : plain) b = static_cast<std::uint8_t>(rng());
    write_bytes(dir_ / "plain", plain);
    ASSERT_TRUE(go_age("encrypt " + hex(key) + " 12", dir_ / "plain", dir_ / "out.age"));
    const Bytes encrypted = read_bytes(dir_ / "out.age");
    SecureBytes got;
    const auto outcome = age::decrypt_with_passphrase(encrypted, key, age::kMaxReadWorkFactor, got);
    ASSERT_EQ(static_cast<int>(outcome.failure), static_cast<int>(age::Failure::none)) << outcome.message;
    EXPECT_EQ(Bytes(got.begin(), got.end()), plain);
  }
}

// A whole vault file around Go's envelope: magic, version, then Go's age output of a liblz4 block.
TEST_F(WorkDir, AVaultFileWithGoAgesEnvelopeOpens) {
  const auto key = hash_vault_password("go made this");
  const State state = testing::full_state();
  const auto serialized = *serialize_state(state);
  Bytes block(static_cast<std::size_t>(LZ4_compressBound(static_cast<int>(serialized.size()))));
  block.resize(static_cast<std::size_t>(LZ4_compress_default(reinterpret_cast<const char*>(serialized.data()),
                                                             reinterpret_cast<char*>(block.data()),
                                                             static_cast<int>(serialized.size()),
                                                             static_cast<int>(block.size()))));
  write_bytes(dir_ / "block", block);
  ASSERT_TRUE(go_age("encrypt " + hex(key) + " 14", dir_ / "block", dir_ / "out.age"));
  const Bytes file = testing::with_vault_prefix(read_bytes(dir_ / "out.age"));
  const auto read = decode_vault_file(file, key);
  ASSERT_TRUE(read.state) << read.error;
  EXPECT_EQ(*read.state, state);
}

}  // namespace
}  // namespace corvanite::vault
