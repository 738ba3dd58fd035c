// Hosts the native command handler, state and the plugins that need no window (vault, path), for
// integration tests and measurements.
//   in:  {"id": N, "cmd": "...", "args": {...}}            one per line
//   out: {"id": N, "ok": <reply>} | {"id": N, "err": "<text>"} | {"event": "<name>", "payload": <payload>}
// Commands run one at a time on the main thread; a plugin's slow work answers later, through the
// main thread, so replies need not come in request order. Standard error carries diagnostics: each
// keep-awake request as "keep-awake <thread> 0x<flags>".
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <exception>
#include <functional>
#include <iostream>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include <nlohmann/json.hpp>

#include "config/app_configuration.h"
#include "main/command_handler.h"
#include "main/vault/vault_key.h"
#include "miner/engine/records/json_text_writer.h"
#include "platform/os/keep_awake_recorder.h"
#include "platform/os/named_thread.h"
#include "platform/os/system_information.h"
#include "platform/plugins/vault_plugin.h"
#include "platform/shell/invoke_router.h"
#include "platform/shell/path_commands.h"
#include "platform/shell/plugin.h"

namespace corvanite {
namespace {

using nlohmann::json;

std::mutex g_out_mutex;

void write_line(const std::string& line) {
  std::lock_guard lock(g_out_mutex);
  std::fwrite(line.data(), 1, line.size(), stdout);
  std::fputc('\n', stdout);
  std::fflush(stdout);
}

void write_event(std::string_view name, const std::string& payload) {
  std::string line = "{\"event\":";
  append_json_string(line, name);
  line += ",\"payload\":" + payload + "}";
  write_line(line);
}

class LineEmitter : public EventEmitter {
 public:
  bool emit(std::string_view name, std::string payload) override {
    write_event(name, payload);
    return true;
  }
};

class HeadlessApp : public AppHandle {
 public:
  std::shared_ptr<EventEmitter> emitter() override { return emitter_; }
  void show_and_focus_main_window() override {}

 private:
  std::shared_ptr<EventEmitter> emitter_ = std::make_shared<LineEmitter>();
};

// The main thread's work in the order it was handed over: request lines from the reader thread and
// plugin answers from their workers. It ends once input has ended and every command is answered.
class MainQueue {
 public:
  void post(std::function<void()> task) {
    {
      std::lock_guard guard(lock_);
      if (closed_) return;
      tasks_.push_back(std::move(task));
    }
    ready_.notify_one();
  }
  void end_input() {
    {
      std::lock_guard guard(lock_);
      input_ended_ = true;
    }
    ready_.notify_one();
  }
  void command_started() {
    std::lock_guard guard(lock_);
    ++unanswered_;
  }
  void command_answered() {
    {
      std::lock_guard guard(lock_);
      --unanswered_;
    }
    ready_.notify_one();
  }
  void run() {
    for (;;) {
      std::function<void()> task;
      {
        std::unique_lock guard(lock_);
        ready_.wait(guard, [this] { return !tasks_.empty() || (input_ended_ && unanswered_ == 0); });
        if (tasks_.empty()) {
          closed_ = true;
          return;
        }
        task = std::move(tasks_.front());
        tasks_.pop_front();
      }
      task();
    }
  }

 private:
  std::mutex lock_;
  std::condition_variable ready_;
  std::deque<std::function<void()>> tasks_;
  bool input_ended_ = false;
  bool closed_ = false;
  long unanswered_ = 0;
};

class LineChannel : public platform::ChannelSender {
 public:
  explicit LineChannel(std::string name) : name_(std::move(name)) {}
  void send(std::string json_payload) override { write_event(name_, json_payload); }

 private:
  std::string name_;
};

// What the plugins see of the application: no window, events and channels as output lines.
class HeadlessShell : public platform::ShellServices {
 public:
  explicit HeadlessShell(MainQueue& queue) : queue_(queue) {}
  void post_to_main(std::function<void()> task) override { queue_.post(std::move(task)); }
  bool emit(std::string_view event, std::string json_payload) override {
    write_event(event, json_payload);
    return true;
  }
  std::shared_ptr<platform::ChannelSender> channel(const json& argument) override {
    if (!argument.is_string() || argument.get_ref<const std::string&>().rfind("__CHANNEL__:", 0) != 0) return nullptr;
    return std::make_shared<LineChannel>(argument.get<std::string>());
  }
  bool unminimize_window(std::string_view) override { return false; }
  bool show_window(std::string_view) override { return false; }
  bool focus_window(std::string_view) override { return false; }
  void exit_app(int) override {}
  void restart_app() override {}
  const std::string& bundle_identifier() const override { return config::app_configuration().identifier; }
  json plugin_settings(std::string_view plugin) const override {
    for (const auto& [name, settings] : config::app_configuration().plugins)
      if (name == plugin) return settings;
    return nullptr;
  }

 private:
  MainQueue& queue_;
};

std::string reply_line(const json& id, bool ok, const std::string& body) {
  std::string line = "{\"id\":" + id.dump() + (ok ? ",\"ok\":" : ",\"err\":");
  if (ok) {
    line += body;
  } else {
    append_json_string(line, body);
  }
  line += "}";
  return line;
}

class Host {
 public:
  Host() : shell_(queue_), paths_(config::app_configuration().identifier), vault_(&hash_vault_password) {
    {
      std::string brand = processor_brand_text();
      if (brand.empty()) brand = std::to_string(logical_processor_count()) + " logical CPUs";
      std::lock_guard lock(state_.cpu_brand.lock);
      state_.cpu_brand.text = brand;
    }
    int code = 0;
    for (platform::Plugin* plugin : {static_cast<platform::Plugin*>(&paths_), static_cast<platform::Plugin*>(&vault_)}) {
      plugin->setup(shell_, code);
      plugins_[std::string(plugin->name())] = plugin;
    }
  }

  int run() {
    std::thread reader([this] {
      for (std::string line; std::getline(std::cin, line);) {
        if (line.find_first_not_of(" \t\r") == std::string::npos) continue;
        queue_.post([this, line = std::move(line)]() mutable {
          run_line(line);
          platform::wipe_string(line);
        });
      }
      queue_.end_input();
    });
    queue_.run();
    reader.join();

    // End of input: end the search and let its threads wind down.
    on_window_close_requested(state_);
    std::lock_guard lock(state_.miner.lock);
    auto& control = state_.miner.control;
    if (control.monitor_thread) control.monitor_thread->join();
    if (control.generator_thread) control.generator_thread->join();
    return 0;
  }

 private:
  void run_line(const std::string& line) {
    json request = json::parse(line, nullptr, false);
    if (request.is_discarded() || !request.is_object() || !request.contains("cmd") || !request["cmd"].is_string()) {
      std::fprintf(stderr, "command-host: unreadable request line\n");
      write_line(reply_line(nullptr, false, "unreadable request"));
      return;
    }
    json id = request.contains("id") ? request["id"] : json();
    queue_.command_started();
    platform::Reply reply([this, id](bool ok, std::string body) {
      write_line(reply_line(id, ok, body));
      platform::wipe_string(body);
      queue_.command_answered();
    });
    try {
      dispatch(request["cmd"].get<std::string>(), request, reply);
    } catch (const std::exception& e) {
      reply.reject(e.what());
    }
    platform::wipe_json_strings(request);
  }

  // The window's routing: "plugin:<name>|<command>" to that plugin, any other name to the
  // application's commands.
  void dispatch(const std::string& cmd, const json& request, const platform::Reply& reply) {
    const auto args = request.find("args");
    if (cmd.rfind("plugin:", 0) == 0) {
      const auto bar = cmd.find('|');
      const auto plugin = bar == std::string::npos ? plugins_.end() : plugins_.find(cmd.substr(7, bar - 7));
      const json none = json::object();
      const json& plugin_args = args == request.end() || args->is_null() ? none : *args;
      if (plugin == plugins_.end() ||
          !plugin->second->invoke(std::string_view(cmd).substr(bar + 1), plugin_args, nullptr, reply))
        reply.reject(platform::command_not_found(cmd));
      return;
    }
    Invocation invocation;
    invocation.cmd = cmd;
    if (args == request.end() || args->is_null()) {
      invocation.payload = json::object();
    } else if (args->is_object()) {
      invocation.payload = *args;
    }  // anything else stands for a raw bytes payload
    auto answer = handle_invoke(app_, state_, invocation);
    if (invocation.payload) platform::wipe_json_strings(*invocation.payload);
    if (!answer) return reply.reject(platform::command_not_found(cmd));
    if (answer->ok)
      reply.resolve(std::move(answer->body));
    else
      reply.reject(std::move(answer->body));
  }

  // Declared first, so the plugins (and the vault's worker) go before the queue they answer through.
  MainQueue queue_;
  HeadlessShell shell_;
  AppState state_;
  HeadlessApp app_;
  platform::PathCommands paths_;
  platform::VaultPlugin vault_;
  std::map<std::string, platform::Plugin*, std::less<>> plugins_;
};

int run() {
  set_current_thread_name("main");
  install_keep_awake_backend(std::make_shared<RecordingKeepAwake>([](const RecordingKeepAwake::Call& call) {
    std::fprintf(stderr, "keep-awake %s 0x%08x\n", call.thread.c_str(), call.flags);
  }));
  return Host().run();
}

}  // namespace
}  // namespace corvanite

int main() { return corvanite::run(); }
