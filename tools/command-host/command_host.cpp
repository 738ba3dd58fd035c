// Hosts the native command handler and state with no window, for integration tests and measurements.
//   in:  {"id": N, "cmd": "...", "args": {...}}            one per line
//   out: {"id": N, "ok": <reply>} | {"id": N, "err": "<text>"} | {"event": "<name>", "payload": <payload>}
// Standard error carries diagnostics: each keep-awake request as "keep-awake <thread> 0x<flags>".
#include <cstdio>
#include <iostream>
#include <memory>
#include <mutex>
#include <string>

#include <nlohmann/json.hpp>

#include "main/command_handler.h"
#include "miner/engine/records/json_text_writer.h"
#include "platform/os/keep_awake_recorder.h"
#include "platform/os/named_thread.h"
#include "platform/os/system_information.h"

namespace corvanite {
namespace {

std::mutex g_out_mutex;

void write_line(const std::string& line) {
  std::lock_guard lock(g_out_mutex);
  std::fwrite(line.data(), 1, line.size(), stdout);
  std::fputc('\n', stdout);
  std::fflush(stdout);
}

class LineEmitter : public EventEmitter {
 public:
  bool emit(std::string_view name, std::string payload) override {
    std::string line = "{\"event\":";
    append_json_string(line, name);
    line += ",\"payload\":" + payload + "}";
    write_line(line);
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

std::string reply_line(const nlohmann::json& id, const InvokeReply& reply) {
  std::string line = "{\"id\":" + id.dump() + (reply.ok ? ",\"ok\":" : ",\"err\":");
  if (reply.ok) {
    line += reply.body;
  } else {
    append_json_string(line, reply.body);
  }
  line += "}";
  return line;
}

int run() {
  set_current_thread_name("main");
  install_keep_awake_backend(std::make_shared<RecordingKeepAwake>([](const RecordingKeepAwake::Call& call) {
    std::fprintf(stderr, "keep-awake %s 0x%08x\n", call.thread.c_str(), call.flags);
  }));
  AppState state;
  {
    std::string brand = processor_brand_text();
    if (brand.empty()) brand = std::to_string(logical_processor_count()) + " logical CPUs";
    std::lock_guard lock(state.cpu_brand.lock);
    state.cpu_brand.text = brand;
  }
  HeadlessApp app;

  for (std::string line; std::getline(std::cin, line);) {
    if (line.find_first_not_of(" \t\r") == std::string::npos) continue;
    nlohmann::json request = nlohmann::json::parse(line, nullptr, false);
    if (request.is_discarded() || !request.is_object() || !request.contains("cmd") || !request["cmd"].is_string()) {
      std::fprintf(stderr, "command-host: unreadable request line\n");
      write_line(reply_line(nullptr, InvokeReply::error("unreadable request")));
      continue;
    }
    nlohmann::json id = request.contains("id") ? request["id"] : nlohmann::json();
    Invocation invocation;
    invocation.cmd = request["cmd"].get<std::string>();
    auto args = request.find("args");
    if (args == request.end() || args->is_null()) {
      invocation.payload = nlohmann::json::object();
    } else if (args->is_object()) {
      invocation.payload = *args;
    }  // anything else stands for a raw bytes payload
    auto reply = handle_invoke(app, state, invocation);
    if (!reply) reply = InvokeReply::error("Command " + invocation.cmd + " not found");
    write_line(reply_line(id, *reply));
  }

  // End of input: end the search and let its threads wind down.
  on_window_close_requested(state);
  std::lock_guard lock(state.miner.lock);
  auto& control = state.miner.control;
  if (control.monitor_thread) control.monitor_thread->join();
  if (control.generator_thread) control.generator_thread->join();
  return 0;
}

}  // namespace
}  // namespace corvanite

int main() { return corvanite::run(); }
