/*
 * Keeps the Linux desktop awake for each thread that asks, over D-Bus. A system-required request
 * takes a logind sleep/idle inhibitor, held as a file descriptor. A display-required request takes
 * a ScreenSaver inhibition, held as a cookie. Each thread's handles live in held_ under mutex_,
 * and a withdrawal or the destructor gives them back through release. Every D-Bus call is
 * synchronous with a two-second timeout and runs while mutex_ is held, so other threads' requests
 * wait for it.
 */
#include "platform/os/keep_awake_desktop.h"

#include <gio/gio.h>
#include <gio/gunixfdlist.h>
#include <unistd.h>

namespace corvanite {

namespace {
constexpr const char* kWho = "Corvanite Address Generator";
constexpr const char* kWhy = "Searching for wallet addresses";
constexpr int kTimeoutMs = 2000;
}  // namespace

struct DesktopKeepAwake::Inhibition {
  int logind_fd = -1;          // closing it ends the logind inhibitor
  std::uint32_t cookie = 0;    // ScreenSaver.UnInhibit takes it back
  bool has_cookie = false;
};

DesktopKeepAwake::DesktopKeepAwake() = default;

DesktopKeepAwake::~DesktopKeepAwake() {
  std::lock_guard lock(mutex_);
  for (auto& [thread, inhibition] : held_) release(*inhibition);
  held_.clear();
}

// Resets the descriptor and the cookie flag, so a second call on the same inhibition does nothing.
void DesktopKeepAwake::release(Inhibition& inhibition) {
  if (inhibition.logind_fd >= 0) close(inhibition.logind_fd);
  inhibition.logind_fd = -1;
  if (inhibition.has_cookie) {
    // If the session bus cannot be reached, the cookie is simply dropped without UnInhibit.
    if (GDBusConnection* session = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr)) {
      GVariant* reply = g_dbus_connection_call_sync(
          session, "org.freedesktop.ScreenSaver", "/org/freedesktop/ScreenSaver", "org.freedesktop.ScreenSaver",
          "UnInhibit", g_variant_new("(u)", inhibition.cookie), nullptr, G_DBUS_CALL_FLAGS_NONE, kTimeoutMs, nullptr,
          nullptr);
      if (reply) g_variant_unref(reply);
      g_object_unref(session);
    }
    inhibition.has_cookie = false;
  }
}

void DesktopKeepAwake::set_thread_execution_state(std::uint32_t flags) {
  // Only the system and display bits count; kEsContinuous alone, or 0, withdraws the thread's
  // request.
  const bool wants = (flags & (kEsSystemRequired | kEsDisplayRequired)) != 0;
  std::lock_guard lock(mutex_);
  auto id = std::this_thread::get_id();
  auto it = held_.find(id);
  if (!wants) {
    if (it != held_.end()) {
      release(*it->second);
      held_.erase(it);
    }
    return;
  }
  if (it != held_.end()) return;  // this thread's request already stands
  // A repeated request keeps the first request's inhibitions even when its flags differ; the
  // thread must withdraw before it can change them.
  auto inhibition = std::make_unique<Inhibition>();

  if (flags & kEsSystemRequired) {
    if (GDBusConnection* system = g_bus_get_sync(G_BUS_TYPE_SYSTEM, nullptr, nullptr)) {
      GUnixFDList* fds = nullptr;
      GVariant* reply = g_dbus_connection_call_with_unix_fd_list_sync(
          system, "org.freedesktop.login1", "/org/freedesktop/login1", "org.freedesktop.login1.Manager", "Inhibit",
          g_variant_new("(ssss)", "sleep:idle", kWho, kWhy, "block"), G_VARIANT_TYPE("(h)"), G_DBUS_CALL_FLAGS_NONE,
          kTimeoutMs, nullptr, &fds, nullptr, nullptr);
      // logind returns the inhibitor as an index into the attached fd list. g_unix_fd_list_get
      // returns a duplicate that this object then owns, and unreffing the list closes the list's
      // own copy.
      if (reply && fds) {
        gint32 index = -1;
        g_variant_get(reply, "(h)", &index);
        inhibition->logind_fd = g_unix_fd_list_get(fds, index, nullptr);
      }
      if (reply) g_variant_unref(reply);
      if (fds) g_object_unref(fds);
      g_object_unref(system);
    }
  }
  if (flags & kEsDisplayRequired) {
    if (GDBusConnection* session = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr)) {
      GVariant* reply = g_dbus_connection_call_sync(
          session, "org.freedesktop.ScreenSaver", "/org/freedesktop/ScreenSaver", "org.freedesktop.ScreenSaver",
          "Inhibit", g_variant_new("(ss)", kWho, kWhy), G_VARIANT_TYPE("(u)"), G_DBUS_CALL_FLAGS_NONE, kTimeoutMs,
          nullptr, nullptr);
      if (reply) {
        g_variant_get(reply, "(u)", &inhibition->cookie);
        inhibition->has_cookie = true;
        g_variant_unref(reply);
      }
      g_object_unref(session);
    }
  }
  // The entry is stored even when both services failed, so later requests from this thread do
  // nothing until it withdraws.
  held_.emplace(id, std::move(inhibition));
}

}  // namespace corvanite
