/*
 * Serves the vault commands over snapshots kept per file path and touched only on the main thread.
 * Opening and saving a snapshot go to a single worker thread started on first use, which hashes
 * the password or writes the encrypted file and posts the result back to the main thread, where
 * snapshots_ is changed. Client and record commands work directly on the loaded state in memory
 * and reach disk only when a save or destroy writes it. The worker runs jobs in the order queued,
 * and the destructor lets queued jobs finish before joining.
 */
#include "platform/plugins/vault_plugin.h"

#include <chrono>
#include <filesystem>
#include <optional>

#include "main/vault/vault_file.h"
#include "main/vault/vault_key.h"
#include "platform/os/utf8_path.h"

namespace corvanite::platform {
namespace {

using nlohmann::json;

std::string invalid_arg(std::string_view key, std::string_view command, std::string_view why) {
  return "invalid args `" + std::string(key) + "` for command `" + std::string(command) + "`: " + std::string(why);
}

// A text argument, or an array of byte values, as bytes in guarded memory.
std::optional<SecureBytes> bytes_arg(const json& args, const char* key) {
  const auto it = args.find(key);
  if (it == args.end()) return std::nullopt;
  SecureBytes out;
  if (it->is_string()) {
    const auto& text = it->get_ref<const std::string&>();
    // A string gives its raw bytes, so "ab" becomes 97,98.
    out.assign(text.begin(), text.end());
    return out;
  }
  if (!it->is_array()) return std::nullopt;
  out.reserve(it->size());
  for (const auto& b : *it) {
    // Every element must be an integer from 0 to 255; one bad element rejects the whole argument,
    // so [1,256] gives nullopt.
    if (!b.is_number_integer() || b.get<std::int64_t>() < 0 || b.get<std::int64_t>() > 255) return std::nullopt;
    out.push_back(static_cast<std::uint8_t>(b.get<std::int64_t>()));
  }
  return out;
}

std::optional<std::string> text_arg(const json& args, const char* key) {
  const auto it = args.find(key);
  if (it == args.end() || !it->is_string()) return std::nullopt;
  return it->get<std::string>();
}

// Renders bytes as a JSON array of numbers, e.g. {1,255} gives "[1,255]" and no bytes give "[]".
std::string bytes_json(std::span<const std::uint8_t> bytes) {
  std::string out = "[";
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (i) out.push_back(',');
    out += std::to_string(bytes[i]);
  }
  out.push_back(']');
  return out;
}

vault::Timestamp now_stamp() {
  // If the clock cannot be converted, falls back to a default-constructed timestamp.
  return vault::timestamp_from(std::chrono::system_clock::now()).value_or(vault::Timestamp{});
}

bool expired(const vault::StoreEntry& entry) {
  if (!entry.expiry) return false;
  // An expiry equal to now already counts as expired; a record without an expiry never expires.
  return vault::to_time_point(*entry.expiry) <= std::chrono::system_clock::now();
}

vault::Client* find_client(vault::State& state, const vault::Id& id) {
  for (auto& c : state.clients)
    if (c.id == id) return &c;
  return nullptr;
}

vault::StoreEntry* find_entry(vault::Client& client, std::span<const std::uint8_t> key) {
  for (auto& e : client.store)
    if (std::equal(e.key.begin(), e.key.end(), key.begin(), key.end())) return &e;
  return nullptr;
}

// Clients are found by the id derived from the name's bytes, not by the name itself.
vault::Id client_id_of(const SecureBytes& name) {
  return vault::client_id(std::string_view(reinterpret_cast<const char*>(name.data()), name.size()));
}

}  // namespace

VaultPlugin::VaultPlugin(PasswordHash hash) : hash_(hash) {}

// Sets stopping_ under the lock and wakes the worker; the worker still drains queued jobs before
// it returns, so join waits for pending opens and writes.
VaultPlugin::~VaultPlugin() {
  {
    std::lock_guard guard(jobs_lock_);
    stopping_ = true;
  }
  jobs_ready_.notify_all();
  if (worker_.joinable()) worker_.join();
}

bool VaultPlugin::setup(ShellServices& services, int&) {
  services_ = &services;
  return true;
}

void VaultPlugin::run_on_worker(std::function<void()> job) {
  {
    std::lock_guard guard(jobs_lock_);
    jobs_.push_back(std::move(job));
  }
  // The worker starts lazily, with the first job.
  if (!worker_.joinable()) {
    auto started = start_named_thread("corvanite-vault", [this] { worker_loop(); });
    if (started) {
      worker_ = std::move(*started);
    } else {
      // Dropping the jobs drops their replies, which then answer that the command ended unanswered.
      std::deque<std::function<void()>> dropped;
      std::lock_guard guard(jobs_lock_);
      dropped.swap(jobs_);
      return;
    }
  }
  jobs_ready_.notify_one();
}

void VaultPlugin::worker_loop() {
  for (;;) {
    std::function<void()> job;
    {
      std::unique_lock guard(jobs_lock_);
      // Wakes on stop or on work; it returns only once stopping and the queue is empty, so jobs
      // queued before destruction still run.
      jobs_ready_.wait(guard, [this] { return stopping_ || !jobs_.empty(); });
      if (jobs_.empty()) return;  // stopping
      job = std::move(jobs_.front());
      jobs_.pop_front();
    }
    // Runs the job outside the lock so new jobs can be queued meanwhile.
    job();
  }
}

VaultPlugin::Snapshot* VaultPlugin::loaded(const std::string& path) {
  const auto it = snapshots_.find(path);
  return it == snapshots_.end() ? nullptr : it->second.get();
}

void VaultPlugin::initialize(const std::string& path, const json& args, const Reply& reply) {
  auto password = bytes_arg(args, "password");
  if (!password) return reply.reject(invalid_arg("password", "initialize", "expected a string"));
  run_on_worker([this, path, password = std::move(*password), reply]() mutable {
    auto snapshot = std::make_shared<Snapshot>();
    // The derived key stays in the snapshot and is reused by every later write of it.
    snapshot->key = hash_(password);
    password.clear();  // guarded memory: wiped when freed
    password.shrink_to_fit();
    std::optional<std::string> error;
    std::error_code ec;
    const auto file = platform::path_from_utf8(path);
    // A missing file is not an error: the snapshot starts empty and the file is written on the
    // first save. A failure to check existence is reported.
    if (std::filesystem::exists(file, ec)) {
      auto outcome = vault::read_vault_file(file, snapshot->key);
      if (outcome.state)
        snapshot->state = std::move(*outcome.state);
      else
        error = outcome.error;
    } else if (ec) {
      error = ec.message();
    }
    // A successful initialize replaces any snapshot already loaded for the same path.
    services_->post_to_main([this, path, snapshot = std::move(snapshot), error = std::move(error), reply] {
      if (error) return reply.reject(*error);
      snapshots_[path] = snapshot;
      reply.resolve("null");
    });
  });
}

void VaultPlugin::write(const std::string& path, bool unload, const Reply& reply) {
  const auto it = snapshots_.find(path);
  if (it == snapshots_.end()) {
    if (unload) return reply.resolve("null");  // nothing loaded: nothing to write or forget
    return reply.reject("the vault snapshot " + path + " is not loaded");
  }
  // The worker writes a copy taken now: later changes go with the next save, and saves land in order.
  auto copy = std::make_shared<Snapshot>(*it->second);
  // current records which snapshot was saved, so destroy erases the entry only if no initialize
  // replaced it while the write was running.
  SnapshotRef current = it->second;
  run_on_worker([this, path, copy = std::move(copy), current, unload, reply] {
    auto error = vault::write_vault_file(platform::path_from_utf8(path), copy->state, copy->key);
    services_->post_to_main([this, path, current, unload, error = std::move(error), reply] {
      if (error) return reply.reject(*error);
      if (unload) {
        const auto it = snapshots_.find(path);
        if (it != snapshots_.end() && it->second == current) snapshots_.erase(it);
      }
      reply.resolve("null");
    });
  });
}

bool VaultPlugin::invoke(std::string_view command, const json& args, const config::UrlScope*, const Reply& reply) {
  static const char* kKnown[] = {"initialize", "load_client", "create_client", "save", "get_store_record",
                                 "save_store_record", "remove_store_record", "destroy", "save_secret",
                                 "execute_procedure"};
  bool known = false;
  for (const char* k : kKnown) known = known || command == k;
  if (!known) return false;

  const auto path = text_arg(args, "snapshotPath");
  // Every known command needs snapshotPath; a missing one is still handled, returning true with a
  // rejection.
  if (!path) return reply.reject(invalid_arg("snapshotPath", command, "expected a string")), true;
  if (command == "initialize") return initialize(*path, args, reply), true;
  if (command == "save") return write(*path, false, reply), true;
  if (command == "destroy") return write(*path, true, reply), true;
  if (command == "save_secret" || command == "execute_procedure")
    return reply.reject("the vault's " + std::string(command) + " is not available in this application"), true;

  Snapshot* snapshot = loaded(*path);
  // Client and record commands need the snapshot opened by initialize first.
  if (!snapshot) return reply.reject("the vault snapshot " + *path + " is not loaded"), true;
  const auto client_name = bytes_arg(args, "client");
  if (!client_name) return reply.reject(invalid_arg("client", command, "expected a string or bytes")), true;
  const vault::Id id = client_id_of(*client_name);
  vault::Client* client = find_client(snapshot->state, id);

  if (command == "load_client") {
    if (!client) return reply.reject("client not found in the vault snapshot"), true;
    return reply.resolve("null"), true;
  }
  if (command == "create_client") {
    if (!client) {  // an existing client keeps its records
      vault::Client fresh;
      fresh.id = id;
      fresh.created_at = now_stamp();
      snapshot->state.clients.push_back(std::move(fresh));
    }
    return reply.resolve("null"), true;
  }

  if (!client) return reply.reject("client not found in the vault snapshot"), true;
  const auto key = bytes_arg(args, "key");
  if (!key) return reply.reject(invalid_arg("key", command, "expected a string or bytes")), true;
  vault::StoreEntry* entry = find_entry(*client, *key);

  if (command == "get_store_record") {
    // An expired record reads as null, though it stays in the store until overwritten or removed.
    if (!entry || expired(*entry)) return reply.resolve("null"), true;
    return reply.resolve(bytes_json(entry->value)), true;
  }
  if (command == "save_store_record") {
    auto value = bytes_arg(args, "value");
    // Only an array of byte values is accepted here, even though bytes_arg would also take a
    // string.
    if (!value || args.at("value").is_string())
      return reply.reject(invalid_arg("value", command, "expected an array of byte values")), true;
    std::optional<vault::Timestamp> expiry;
    // An absent or null lifetime means no expiry; otherwise secs must be a non-negative integer
    // and nanos defaults to 0, so {secs: 60} expires one minute from now.
    if (const auto life = args.find("lifetime"); life != args.end() && !life->is_null()) {
      const json secs = life->is_object() ? life->value("secs", json()) : json();
      if (!secs.is_number_integer() || secs.get<std::int64_t>() < 0)
        return reply.reject(invalid_arg("lifetime", command, "expected {secs, nanos}")), true;
      const auto when = std::chrono::system_clock::now() + std::chrono::seconds(life->at("secs").get<std::uint64_t>()) +
                        std::chrono::nanoseconds(life->value("nanos", 0u));
      expiry = vault::timestamp_from(std::chrono::time_point_cast<std::chrono::system_clock::duration>(when));
    }
    // Saving under an existing key overwrites the value and replaces the expiry, clearing it when
    // no lifetime is given.
    if (entry) {
      entry->value = std::move(*value);
      entry->expiry = expiry;
    } else {
      client->store.push_back(vault::StoreEntry{*key, std::move(*value), expiry});
    }
    return reply.resolve("null"), true;
  }
  // remove_store_record: answers the bytes it removed, or null.
  if (!entry) return reply.resolve("null"), true;
  // An expired record is still removed but answers null, as if it were absent.
  std::string old = expired(*entry) ? "null" : bytes_json(entry->value);
  // The pointer is turned back into an index into store so it can be erased.
  client->store.erase(client->store.begin() + (entry - client->store.data()));
  reply.resolve(std::move(old));
  return true;
}

}  // namespace corvanite::platform
