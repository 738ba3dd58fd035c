// Cross-check against TON's own libraries (@ton/crypto, @ton/ton from the npm registry): random
// 24-word phrases, some passing and some failing the basic-seed check, through every kernel.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <array>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "miner/engine/derivation/derivation.h"
#include "miner/engine/derivation/wallet_address.h"
#include "test_support.h"

namespace corvanite {
namespace {

// One line of the reference script's output; the three hex or text fields are filled only when
// basic is true.
struct Vector {
  std::string phrase;
  bool basic = false;
  std::string secret_seed, public_key, address;
};

// Runs the node script through the shell and parses one JSON object per line; if popen fails the
// result is empty, which the size assertion in the first test reports.
std::vector<Vector> reference_vectors(int passing, int failing) {
  std::string command = std::string("cd '") + CORVANITE_TON_REFERENCE_DIR + "' && '" + CORVANITE_NODE +
                        "' vectors.mjs " + std::to_string(passing) + " " + std::to_string(failing);
  std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
  std::vector<Vector> out;
  if (!pipe) return out;
  std::string line;
  char buf[4096];
  while (std::fgets(buf, sizeof buf, pipe.get())) {
    line += buf;
    // A line longer than the buffer arrives in pieces, so pieces are joined until one ends in a
    // newline; a final line without a newline is never parsed.
    if (line.empty() || line.back() != '\n') continue;
    auto j = nlohmann::json::parse(line);
    line.clear();
    Vector v;
    v.phrase = j.at("phrase");
    v.basic = j.at("basic");
    if (v.basic) {
      // The wallet the libraries build must be the one derived here: seqno 0, this wallet id.
      EXPECT_EQ(j.at("walletId").get<std::uint64_t>(), kWalletId);
      EXPECT_EQ(j.at("seqno").get<int>(), 0);
      EXPECT_TRUE(j.at("signatureAllowed").get<bool>());
      v.secret_seed = j.at("secretSeed");
      v.public_key = j.at("publicKey");
      v.address = j.at("address");
    }
    out.push_back(std::move(v));
  }
  return out;
}

class TonReference : public ::testing::Test {
 protected:
  // The script runs once for the whole suite, asking for 6 passing and 10 failing phrases, 16 in
  // all.
  static void SetUpTestSuite() { vectors_ = new std::vector<Vector>(reference_vectors(6, 10)); }
  static void TearDownTestSuite() {
    delete vectors_;
    vectors_ = nullptr;
  }
  static std::vector<Vector>* vectors_;
};
std::vector<Vector>* TonReference::vectors_ = nullptr;

using Bytes64 = std::array<std::uint8_t, 64>;

Bytes64 entropy_of(const std::string& phrase) {
  Bytes64 e{};
  derive_entropy({reinterpret_cast<const std::uint8_t*>(phrase.data()), phrase.size()}, e);
  return e;
}

TEST_F(TonReference, BasicSeedCheckAgreesOnEveryKernel) {
  ASSERT_EQ(vectors_->size(), 16U) << "the reference script gave no vectors (npm ci in tests/reference-ton?)";
  std::vector<Bytes64> entropies;
  for (const Vector& v : *vectors_) {
    entropies.push_back(entropy_of(v.phrase));
    Bytes64 kdf{};
    // The single-buffer check runs first, then each kernel repeats the same PBKDF2 through
    // run_pbkdf2_jobs with the basic-seed salt and iteration count.
    EXPECT_EQ(basic_seed_check(entropies.back(), kdf), v.basic) << v.phrase;
  }
  for (const Pbkdf2Kernel* kernel : testing::supported_kernels()) {
    std::vector<Bytes64> outputs(entropies.size());
    std::vector<Pbkdf2Job> jobs;
    for (std::size_t i = 0; i < entropies.size(); ++i) {
      jobs.push_back({entropies[i], salt_bytes(kBasicSeedSalt), kBasicSeedIterations, outputs[i].data()});
    }
    run_pbkdf2_jobs(*kernel, jobs);
    for (std::size_t i = 0; i < entropies.size(); ++i) {
      EXPECT_EQ(basic_seed_output_passes(outputs[i]), (*vectors_)[i].basic) << kernel->name << ": " << (*vectors_)[i].phrase;
    }
  }
}

TEST_F(TonReference, SecretKeyPublicKeyAndAddressAgreeOnEveryKernel) {
  // The pointers refer into *vectors_, which lives until TearDownTestSuite.
  std::vector<const Vector*> passing;
  std::vector<Bytes64> entropies;
  for (const Vector& v : *vectors_) {
    if (!v.basic) continue;
    passing.push_back(&v);
    entropies.push_back(entropy_of(v.phrase));
  }
  ASSERT_EQ(passing.size(), 6U);
  for (const Pbkdf2Kernel* kernel : testing::supported_kernels()) {
    std::vector<Bytes64> outputs(passing.size());
    std::vector<Pbkdf2Job> jobs;
    for (std::size_t i = 0; i < passing.size(); ++i) {
      jobs.push_back({entropies[i], salt_bytes(kSeedSalt), kSeedIterations, outputs[i].data()});
    }
    run_pbkdf2_jobs(*kernel, jobs);
    for (std::size_t i = 0; i < passing.size(); ++i) {
      const Vector& v = *passing[i];
      // The secret seed is the first 32 bytes of the seed PBKDF2 output, compared as lowercase
      // hex.
      EXPECT_EQ(testing::hex(outputs[i].data(), 32), v.secret_seed) << kernel->name << ": " << v.phrase;
      std::uint8_t public_key[32];
      derive_public_key(std::span<const std::uint8_t, 32>(outputs[i].data(), 32), public_key);
      EXPECT_EQ(testing::hex(public_key, 32), v.public_key) << kernel->name;
      // The address is written as 48 characters with no terminator, hence the explicit length.
      char address[48];
      derive_wallet_address(public_key, address);
      EXPECT_EQ(std::string(address, 48), v.address) << kernel->name;
    }
  }
}

}  // namespace
}  // namespace corvanite
