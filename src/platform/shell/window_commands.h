#pragma once

// The built-in window group on GTK windows: the queries of its default set and the changes the
// interface makes (set_resizable, maximize, set_fullscreen, request_user_attention).

#include <functional>
#include <string_view>

#include <gtk/gtk.h>

#include "platform/shell/plugin.h"

namespace corvanite::platform {

class WindowCommands : public Plugin {
 public:
  using Lookup = std::function<GtkWindow*(std::string_view label)>;
  explicit WindowCommands(Lookup lookup) : lookup_(std::move(lookup)) {}

  std::string_view name() const override { return "window"; }
  bool invoke(std::string_view command, const nlohmann::json& args, const config::UrlScope* scope,
              const Reply& reply) override;

 private:
  Lookup lookup_;
};

// The window's state as GDK reports it (fullscreen, maximized, iconified).
GdkWindowState window_state(GtkWindow* window);

}  // namespace corvanite::platform
