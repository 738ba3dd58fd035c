#pragma once

// The encrypted vault store: snapshot files of clients and key-value records, opened with a
// passphrase turned into the file key by the program's password hash. Loaded state and keys live in
// guarded memory; scrypt (every open and every write) runs on the vault's own worker thread, one job
// at a time in the order asked, and answers on the main thread.

#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <span>
#include <string>

#include "main/vault/secure_memory.h"
#include "main/vault/vault_state.h"
#include "platform/os/named_thread.h"
#include "platform/shell/plugin.h"

namespace corvanite::platform {

using PasswordHash = SecureBytes (*)(std::span<const std::uint8_t> password);

class VaultPlugin : public Plugin {
 public:
  explicit VaultPlugin(PasswordHash hash);
  ~VaultPlugin() override;

  std::string_view name() const override { return "vault"; }
  bool setup(ShellServices& services, int& exit_code) override;
  bool invoke(std::string_view command, const nlohmann::json& args, const config::UrlScope* scope,
              const Reply& reply) override;

 private:
  struct Snapshot {
    SecureBytes key;
    vault::State state;
  };
  using SnapshotRef = std::shared_ptr<Snapshot>;

  void run_on_worker(std::function<void()> job);
  void worker_loop();
  Snapshot* loaded(const std::string& path);

  void initialize(const std::string& path, const nlohmann::json& args, const Reply& reply);
  void write(const std::string& path, bool unload, const Reply& reply);

  PasswordHash hash_;
  ShellServices* services_ = nullptr;
  std::map<std::string, SnapshotRef> snapshots_;  // main thread only

  std::mutex jobs_lock_;
  std::condition_variable jobs_ready_;
  std::deque<std::function<void()>> jobs_;
  bool stopping_ = false;
  NamedThread worker_;
};

}  // namespace corvanite::platform
