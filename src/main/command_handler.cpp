/*
 * Dispatches interface commands by name. handle_invoke looks the name up in a table built once and
 * runs its entry with the application handle, the shared AppState and the invocation. Entries read
 * their named arguments through Arguments, call the mining, vault-file and log functions, and turn
 * the results into InvokeReply values. Commands with nothing to return answer "null". Shared state
 * is read or replaced only under the AppState lock that guards it. on_window_close_requested is
 * the close hook, which ends the running search session.
 */
#include "main/command_handler.h"

#include <functional>
#include <string_view>
#include <unordered_map>

#include "main/app_data.h"
#include "main/mining_commands.h"
#include "main/vault_file_commands.h"
#include "miner/engine/records/json_text_writer.h"
#include "miner/engine/records/record_reader.h"
#include "miner/engine/records/record_writer.h"
#include "miner/engine/search/thread_benchmark.h"
#include "miner/engine/records/unicode_text.h"
#include "platform/os/keep_awake.h"
#include "platform/os/system_information.h"
#include "platform/os/utf8_path.h"

namespace corvanite {

namespace {

using nlohmann::json;

// Reads the named arguments of one command; the first failure is the command's whole answer.
class Arguments {
 public:
  // Keeps a reference to the invocation, so an Arguments must not outlive it.
  Arguments(const Invocation& invocation) : invocation_(invocation) {}

  template <typename T, typename Reader>
  std::optional<T> read(std::string_view key, Reader&& reader) {
    if (failure_) return std::nullopt;
    std::string reason;
    if (!invocation_.payload) {
      reason = "command " + invocation_.cmd + " expected a value for key " + std::string(key) +
               " but the IPC call used a bytes payload";
    } else if (!invocation_.payload->is_object() || !invocation_.payload->contains(key)) {
      reason = "command " + invocation_.cmd + " missing required key " + std::string(key);
    } else {
      auto value = reader((*invocation_.payload)[std::string(key)]);
      if (value) return std::move(*value);
      reason = value.error();
    }
    failure_ = "invalid args `" + std::string(key) + "` for command `" + invocation_.cmd + "`: " + reason;
    return std::nullopt;
  }

  const std::optional<std::string>& failure() const { return failure_; }

 private:
  const Invocation& invocation_;
  std::optional<std::string> failure_;
};

// A successful Outcome becomes a value reply with its text; a failed one becomes an error reply
// with its error text.
InvokeReply from(Outcome<std::string> answer) {
  return answer ? InvokeReply::value(std::move(*answer)) : InvokeReply::error(answer.error());
}

const InvokeReply kNull = InvokeReply::value("null");

std::string json_string(std::string_view text) {
  std::string out;
  append_json_string(out, text);
  return out;
}

InvokeReply cmd_append_startup_log(const Invocation& invocation) {
  Arguments args(invocation);
  auto message = args.read<std::string>("message", read_string_value);
  if (!message) return InvokeReply::error(*args.failure());
  // The "frontend: " prefix marks lines from the interface in the same log that setup writes to.
  if (auto failure = write_startup_log("frontend: " + *message)) return InvokeReply::error(*failure);
  return kNull;
}

InvokeReply cmd_startup_log_path() {
  auto path = startup_log_path();
  // valid_utf8 is applied to the path's UTF-8 form before it is quoted for the reply.
  if (!path) return InvokeReply::error(std::string(kUnknownPathError));
  // Paths are bytes on Linux; the interface needs text.
  return InvokeReply::value(json_string(valid_utf8(platform::utf8_of(*path))));
}

InvokeReply cmd_init_words(AppState& state, const Invocation& invocation) {
  Arguments args(invocation);
  auto words = args.read<std::vector<std::string>>("words", read_string_list_value);
  if (!words) return InvokeReply::error(*args.failure());
  auto built = build_mnemonic_wordlist(*words);
  if (!built.list) return InvokeReply::error(built.error);
  // The count is read before built.list is moved into the state. The exclusive lock keeps out
  // readers holding the shared lock, such as benchmark_threads, while the reference is replaced.
  std::size_t count = built.list->count;
  {
    std::unique_lock lock(state.wordlist.lock);
    state.wordlist.list = std::move(built.list);
  }
  return InvokeReply::value(std::to_string(count));
}

InvokeReply cmd_found_addresses(AppState& state) {
  std::vector<FoundAddress> copies;
  {
    // Items are cloned under the list's mutex and serialized after it is released, so the lock is
    // held only for copying; an empty list answers "[]".
    std::lock_guard lock(state.found_list->mutex);
    copies.reserve(state.found_list->items.size());
    for (const auto& found : state.found_list->items) copies.push_back(clone_found_address(found));
  }
  std::string out = "[";
  for (std::size_t i = 0; i < copies.size(); ++i) {
    if (i) out.push_back(',');
    write_found_address(copies[i], out);
  }
  out.push_back(']');
  return InvokeReply::value(std::move(out));
}

InvokeReply cmd_frontend_ready(AppHandle& app) {
  (void)write_startup_log("frontend_ready");
  app.show_and_focus_main_window();
  return kNull;
}

InvokeReply cmd_start_mining(AppHandle& app, AppState& state, const Invocation& invocation) {
  Arguments args(invocation);
  auto config = args.read<MinerConfig>("config", read_miner_config);
  if (!config) return InvokeReply::error(*args.failure());
  return from(start_mining(app, state, *config));
}

InvokeReply cmd_set_mining_power(AppState& state, const Invocation& invocation) {
  Arguments args(invocation);
  auto percent = args.read<std::uint8_t>("percent", read_u8_value);
  if (!percent) return InvokeReply::error(*args.failure());
  // The reply is the value set_mining_power returns, as decimal text.
  return InvokeReply::value(std::to_string(set_mining_power(state, *percent)));
}

InvokeReply cmd_benchmark_threads(AppState& state, const Invocation& invocation) {
  Arguments args(invocation);
  auto config = args.read<MinerConfig>("config", read_miner_config);
  auto seconds = args.read<std::uint64_t>("seconds", read_u64_value);
  if (!config || !seconds) return InvokeReply::error(*args.failure());
  WordlistRef wordlist;
  {
    // Only the reference is copied under the shared lock, so the benchmark runs without holding
    // it.
    std::shared_lock lock(state.wordlist.lock);
    wordlist = state.wordlist.list;
  }
  return from(benchmark_threads(*config, *seconds, wordlist, logical_processor_count()));
}

using Command = std::function<InvokeReply(AppHandle&, AppState&, const Invocation&)>;

const std::unordered_map<std::string_view, Command>& command_table() {
  // Built once on first use. The keys are string_views of string literals, which live for the
  // whole program. cmd_start_mining already has the Command signature, and the other entries are
  // lambdas that drop the parameters they do not use.
  static const std::unordered_map<std::string_view, Command> table = {
      {"append_startup_log", [](AppHandle&, AppState&, const Invocation& i) { return cmd_append_startup_log(i); }},
      {"startup_log_path", [](AppHandle&, AppState&, const Invocation&) { return cmd_startup_log_path(); }},
      {"init_words", [](AppHandle&, AppState& s, const Invocation& i) { return cmd_init_words(s, i); }},
      {"start_mining", cmd_start_mining},
      {"pause_mining",
       [](AppHandle&, AppState& s, const Invocation&) {
         pause_mining(s);
         return kNull;
       }},
      {"resume_mining",
       [](AppHandle&, AppState& s, const Invocation&) {
         resume_mining(s);
         return kNull;
       }},
      {"stop_mining",
       [](AppHandle&, AppState& s, const Invocation&) {
         stop_mining(s);
         return kNull;
       }},
      {"set_mining_power", [](AppHandle&, AppState& s, const Invocation& i) { return cmd_set_mining_power(s, i); }},
      {"mining_stats", [](AppHandle&, AppState& s, const Invocation&) { return InvokeReply::value(mining_stats(s)); }},
      {"found_addresses", [](AppHandle&, AppState& s, const Invocation&) { return cmd_found_addresses(s); }},
      {"secure_vault_exists", [](AppHandle&, AppState&, const Invocation&) { return from(secure_vault_exists()); }},
      {"backup_secure_vault", [](AppHandle&, AppState&, const Invocation&) { return from(backup_secure_vault()); }},
      {"restore_secure_vault_backup",
       [](AppHandle&, AppState&, const Invocation&) { return from(restore_secure_vault_backup()); }},
      {"clear_secure_vault_backup",
       [](AppHandle&, AppState&, const Invocation&) { return from(clear_secure_vault_backup()); }},
      {"reset_secure_vault", [](AppHandle&, AppState&, const Invocation&) { return from(reset_secure_vault()); }},
      {"benchmark_threads", [](AppHandle&, AppState& s, const Invocation& i) { return cmd_benchmark_threads(s, i); }},
      {"frontend_ready", [](AppHandle& a, AppState&, const Invocation&) { return cmd_frontend_ready(a); }},
  };
  return table;
}

}  // namespace

std::optional<InvokeReply> handle_invoke(AppHandle& app, AppState& state, const Invocation& invocation) {
  const auto& table = command_table();
  auto entry = table.find(invocation.cmd);
  // An unknown name gives nothing rather than an error reply.
  if (entry == table.end()) return std::nullopt;
  return entry->second(app, state, invocation);
}

void on_window_close_requested(AppState& state) {
  {
    // The session is ended while the miner lock is held, and with no session nothing is ended. The
    // execution-state call comes after the lock is released.
    std::lock_guard lock(state.miner.lock);
    if (state.miner.control.session) end_session(*state.miner.control.session);
  }
  set_thread_execution_state(kEsContinuous);
}

}  // namespace corvanite
