#include "main/command_handler.h"

namespace corvanite {

std::optional<InvokeReply> handle_invoke(AppHandle&, AppState&, const Invocation&) { return std::nullopt; }

void on_window_close_requested(AppState&) {}

}  // namespace corvanite
