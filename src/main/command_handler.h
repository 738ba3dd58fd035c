#pragma once

#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "main/app_handle.h"
#include "main/app_state.h"

namespace corvanite {

// One invocation from the interface. `payload` is empty when the call carried raw bytes instead of JSON.
struct Invocation {
  std::string cmd;
  std::optional<nlohmann::json> payload;
};

// The single answer of an invocation: JSON text on success, or the plain error text.
struct InvokeReply {
  bool ok = false;
  std::string body;
  static InvokeReply value(std::string json) { return {true, std::move(json)}; }
  static InvokeReply error(std::string text) { return {false, std::move(text)}; }
};

// Runs one of the seventeen native commands and answers it. Answers nothing for any other name;
// the caller then answers "Command <name> not found" itself. Runs on the thread that runs commands.
std::optional<InvokeReply> handle_invoke(AppHandle& app, AppState& state, const Invocation& invocation);

// Ends the current search and withdraws the keep-awake request: what closing a window does.
void on_window_close_requested(AppState& state);

}  // namespace corvanite
