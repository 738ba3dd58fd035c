/*
 * Answers the built-in window commands from the interface on a GTK window found by label, with
 * "main" as the default label. Each call checks the command against a fixed list and asks the
 * lookup for the window. Queries read GTK or GDK state and answer it as JSON text. Changes call
 * GTK and answer null. Fullscreen requests are stored on the window object, and is_fullscreen
 * reads that stored value first.
 */
#include "platform/shell/window_commands.h"

namespace corvanite::platform {

using nlohmann::json;

// A window that has no GdkWindow yet, before it is realized, gives a state with every bit clear,
// so it reads as not maximized, not fullscreen and not iconified.
GdkWindowState window_state(GtkWindow* window) {
  GdkWindow* gdk = gtk_widget_get_window(GTK_WIDGET(window));
  return gdk ? gdk_window_get_state(gdk) : static_cast<GdkWindowState>(0);
}

// Returns false only for commands outside kKnown, which leaves them unanswered here. Every other
// path settles the reply and returns true.
bool WindowCommands::invoke(std::string_view command, const json& args, const config::UrlScope*, const Reply& reply) {
  const auto label_it = args.find("label");
  const std::string label = label_it != args.end() && label_it->is_string() ? label_it->get<std::string>() : "main";
  GtkWindow* window = lookup_(label);
  // Succeeds only when the key is present and holds a JSON boolean. A missing key and a value such
  // as "true" or 1 both count as failures.
  auto flag = [&](const char* key, bool& out) {
    const auto it = args.find(key);
    if (it == args.end() || !it->is_boolean()) return false;
    out = it->get<bool>();
    return true;
  };
  auto bad_arg = [&](const char* key, const char* what) {
    reply.reject("invalid args `" + std::string(key) + "` for command `" + std::string(command) + "`: expected " + what);
    return true;
  };
  auto answer = [&](const json& value) {
    reply.resolve(value.dump());
    return true;
  };
  auto done = [&] {
    reply.resolve("null");
    return true;
  };

  // The list that decides whether this group claims a command at all. A command dispatched below
  // but missing here is never reached.
  static const char* kKnown[] = {"set_resizable", "maximize", "unmaximize", "minimize", "unminimize", "show", "hide",
                                 "set_focus", "set_fullscreen", "request_user_attention", "is_fullscreen",
                                 "is_maximized", "is_minimized", "is_visible", "is_focused", "is_resizable",
                                 "is_decorated", "is_closable", "is_maximizable", "is_minimizable", "is_enabled",
                                 "is_always_on_top", "title", "inner_size", "outer_size", "inner_position",
                                 "outer_position", "scale_factor", "get_all_windows", "internal_toggle_maximize"};
  bool known = false;
  for (const char* k : kKnown) known = known || command == k;
  if (!known) return false;
  // Answered before the window check, so it still succeeds when no window carries the label.
  if (command == "get_all_windows") return answer(json::array({"main"}));
  if (window == nullptr) return reply.reject("window not found"), true;

  GtkWidget* widget = GTK_WIDGET(window);
  const GdkWindowState state = window_state(window);
  bool value = false;
  if (command == "set_resizable") {
    if (!flag("value", value)) return bad_arg("value", "a boolean");
    gtk_window_set_resizable(window, value);
    return done();
  }
  if (command == "maximize") return gtk_window_maximize(window), done();
  if (command == "unmaximize") return gtk_window_unmaximize(window), done();
  if (command == "internal_toggle_maximize") {
    if (state & GDK_WINDOW_STATE_MAXIMIZED)
      gtk_window_unmaximize(window);
    else
      gtk_window_maximize(window);
    return done();
  }
  if (command == "minimize") return gtk_window_iconify(window), done();
  if (command == "unminimize") return gtk_window_deiconify(window), done();
  if (command == "show") return gtk_widget_show(widget), done();
  if (command == "hide") return gtk_widget_hide(widget), done();
  if (command == "set_focus") return gtk_window_present(window), done();
  if (command == "set_fullscreen") {
    if (!flag("value", value)) return bad_arg("value", "a boolean");
    if (value)
      gtk_window_fullscreen(window);
    else
      gtk_window_unfullscreen(window);
    // Remembered at once: the window manager may confirm later, or never (no window manager at all).
    g_object_set_data(G_OBJECT(window), "corvanite-fullscreen", GINT_TO_POINTER(value ? 1 : 2));
    return done();
  }
  if (command == "request_user_attention") {
    // {type: "Critical" | "Informational"} asks for attention, null withdraws the request.
    const auto it = args.find("value");
    // Any JSON object turns the hint on, whatever its type field holds. A missing value, null or
    // any non-object turns it off.
    const bool wanted = it != args.end() && it->is_object();
    gtk_window_set_urgency_hint(window, wanted);
    return done();
  }
  if (command == "is_fullscreen") {
    const int remembered = GPOINTER_TO_INT(g_object_get_data(G_OBJECT(window), "corvanite-fullscreen"));
    const bool reported = (state & GDK_WINDOW_STATE_FULLSCREEN) != 0;
    // For example, after set_fullscreen false the stored value is 2, so the answer is false even
    // while GDK still reports the fullscreen bit.
    return answer(remembered == 0 ? reported : remembered == 1);
  }
  if (command == "is_maximized") return answer((state & GDK_WINDOW_STATE_MAXIMIZED) != 0);
  if (command == "is_minimized") return answer((state & GDK_WINDOW_STATE_ICONIFIED) != 0);
  if (command == "is_visible") return answer(gtk_widget_get_visible(widget) != 0);
  if (command == "is_focused") return answer(gtk_window_is_active(window) != 0);
  if (command == "is_resizable") return answer(gtk_window_get_resizable(window) != 0);
  if (command == "is_decorated") return answer(gtk_window_get_decorated(window) != 0);
  if (command == "is_closable") return answer(gtk_window_get_deletable(window) != 0);
  if (command == "is_maximizable" || command == "is_minimizable" || command == "is_enabled") return answer(true);
  if (command == "is_always_on_top") return answer(false);
  if (command == "title") return answer(std::string(gtk_window_get_title(window) ? gtk_window_get_title(window) : ""));
  // GTK reports sizes and positions in logical units. Multiplying by the scale factor gives device
  // pixels: a window of 800×600 at scale 2 answers 1600×1200.
  const int scale = gtk_widget_get_scale_factor(widget);
  if (command == "scale_factor") return answer(static_cast<double>(scale));
  if (command == "inner_size" || command == "outer_size") {
    int w = 0, h = 0;
    // Both inner_size and outer_size answer this same client size.
    gtk_window_get_size(window, &w, &h);
    return answer(json{{"width", w * scale}, {"height", h * scale}});
  }
  // Only inner_position and outer_position reach this point, since every other name in kKnown
  // returns earlier. Both answer the same scaled position.
  int x = 0, y = 0;
  gtk_window_get_position(window, &x, &y);
  return answer(json{{"x", x * scale}, {"y", y * scale}});
}

}  // namespace corvanite::platform
