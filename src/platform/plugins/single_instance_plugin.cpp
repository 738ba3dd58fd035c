#include "platform/plugins/single_instance_plugin.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>

#ifdef _WIN32
#include <windows.h>

#include "platform/os/wide_text.h"
#else
#include <fcntl.h>
#include <glib-unix.h>
#include <glib.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>
#endif

namespace corvanite::platform {

namespace {
constexpr unsigned long kCopyDataId = 1542;

// Length of the well-formed UTF-8 sequence at `at`, or 0: no overlong forms, no surrogates,
// nothing above U+10FFFF, nothing cut short.
std::size_t utf8_sequence_length(std::string_view text, std::size_t at) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char lead = byte(at);
  if (lead < 0x80) return 1;
  std::size_t length = 0;
  char32_t value = 0;
  char32_t least = 0;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2, value = lead & 0x1F, least = 0x80;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3, value = lead & 0x0F, least = 0x800;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4, value = lead & 0x07, least = 0x10000;
  } else {
    return 0;
  }
  if (text.size() - at < length) return 0;
  for (std::size_t i = 1; i < length; ++i) {
    if ((byte(at + i) & 0xC0) != 0x80) return 0;
    value = (value << 6) | (byte(at + i) & 0x3F);
  }
  if (value < least || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return 0;
  return length;
}

#ifndef _WIN32
bool is_utf8(std::string_view text) {
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t n = utf8_sequence_length(text, at);
    if (n == 0) return false;
    at += n;
  }
  return true;
}
#endif

// Every byte that does not start a well-formed sequence becomes one U+FFFD.
std::string make_utf8(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t n = utf8_sequence_length(text, at);
    if (n == 0) {
      out += "\xEF\xBF\xBD";
      ++at;
    } else {
      out.append(text.substr(at, n));
      at += n;
    }
  }
  return out;
}

// The working directory as text; empty when it is not valid text.
std::string current_directory() {
  std::error_code ec;
  const auto path = std::filesystem::current_path(ec);
  if (ec) return {};
#ifdef _WIN32
  // An unpaired surrogate in the name has no UTF-8 form: such a folder counts as not valid text.
  const std::wstring& wide = path.native();
  if (wide.empty()) return {};
  const int size = static_cast<int>(wide.size());
  const int n = WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, wide.data(), size, nullptr, 0, nullptr, nullptr);
  if (n <= 0) return {};
  std::string text(static_cast<std::size_t>(n), '\0');
  WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, wide.data(), size, text.data(), n, nullptr, nullptr);
  return text;
#else
  std::string text = path.string();
  return is_utf8(text) ? text : std::string();
#endif
}
}  // namespace

SingleInstancePlugin::SingleInstancePlugin(Callback callback, std::vector<std::string> argv)
    : callback_(std::move(callback)), argv_(std::move(argv)) {}

std::string SingleInstancePlugin::encode(const std::string& cwd, const std::vector<std::string>& argv) {
  std::string data = cwd;
  for (const auto& a : argv) {
    data.push_back('|');
    data += a;
  }
  data.push_back('\0');
  return data;
}

void SingleInstancePlugin::decode(std::string_view data, std::string& cwd, std::vector<std::string>& args) {
  const auto zero = data.find('\0');
  if (zero != std::string_view::npos) data = data.substr(0, zero);
  const std::string text = make_utf8(data);
  args.clear();
  std::size_t start = 0;
  bool first = true;
  for (;;) {
    const auto bar = text.find('|', start);
    std::string piece = text.substr(start, bar == std::string::npos ? std::string::npos : bar - start);
    if (first)
      cwd = std::move(piece);
    else
      args.push_back(std::move(piece));
    first = false;
    if (bar == std::string::npos) break;
    start = bar + 1;
  }
}

#ifndef _WIN32

std::string SingleInstancePlugin::runtime_folder() {
  // XDG_RUNTIME_DIR is the user's own (0700); without one, a folder of our own under /tmp.
  if (const char* dir = std::getenv("XDG_RUNTIME_DIR"); dir && dir[0] == '/') return dir;
  const std::string folder = std::string(g_get_tmp_dir()) + "/corvanite-" + std::to_string(getuid());
  mkdir(folder.c_str(), 0700);
  struct stat st {};
  if (lstat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != getuid()) return {};
  chmod(folder.c_str(), 0700);
  return folder;
}

SingleInstancePlugin::~SingleInstancePlugin() {
  if (watch_) g_source_remove(watch_);
  if (listen_fd_ >= 0) {
    close(listen_fd_);
    unlink(socket_path_.c_str());
  }
  if (lock_fd_ >= 0) close(lock_fd_);
}

bool SingleInstancePlugin::setup(ShellServices& services, int& exit_code) {
  const std::string folder = runtime_folder();
  if (folder.empty()) return true;  // nowhere private to coordinate: run alone
  const std::string base = folder + "/" + services.bundle_identifier() + "-si";
  socket_path_ = base + ".sock";
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  if (socket_path_.size() >= sizeof(address.sun_path)) return true;
  std::copy(socket_path_.begin(), socket_path_.end(), address.sun_path);

  lock_fd_ = open((base + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (lock_fd_ >= 0 && flock(lock_fd_, LOCK_EX | LOCK_NB) != 0) {
    // Another instance holds the lock: hand over to it, or run on alone when it cannot be reached.
    close(lock_fd_);
    lock_fd_ = -1;
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd >= 0 && connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0) {
      const std::string data = encode(current_directory(), argv_);
      std::size_t sent = 0;
      while (sent < data.size()) {
        const auto n = send(fd, data.data() + sent, data.size() - sent, MSG_NOSIGNAL);
        if (n <= 0) break;
        sent += static_cast<std::size_t>(n);
      }
      close(fd);
      if (sent == data.size()) {
        exit_code = 0;
        return false;
      }
    } else if (fd >= 0) {
      close(fd);
    }
    socket_path_.clear();
    return true;
  }

  // First instance: a socket left behind by a crashed one is ours to replace.
  unlink(socket_path_.c_str());
  listen_fd_ = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (listen_fd_ < 0) return true;
  const mode_t old_mask = umask(0177);
  const bool bound = bind(listen_fd_, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0;
  umask(old_mask);
  if (!bound || listen(listen_fd_, 8) != 0) {
    close(listen_fd_);
    listen_fd_ = -1;
    return true;
  }
  watch_ = g_unix_fd_add(
      listen_fd_, G_IO_IN,
      [](int fd, GIOCondition, void* self) -> gboolean {
        const int connection = accept4(fd, nullptr, nullptr, SOCK_CLOEXEC);
        if (connection >= 0) static_cast<SingleInstancePlugin*>(self)->receive(connection);
        return G_SOURCE_CONTINUE;
      },
      this);
  return true;
}

void SingleInstancePlugin::receive(int connection) {
  // Only this user can reach the socket; still, a stalled sender must not hold the window's thread.
  timeval timeout{1, 0};
  setsockopt(connection, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof(timeout));
  std::string data;
  char buffer[4096];
  while (data.size() < (1u << 20)) {
    const auto n = recv(connection, buffer, sizeof(buffer), 0);
    if (n <= 0) break;
    data.append(buffer, static_cast<std::size_t>(n));
    if (data.find('\0') != std::string::npos) break;
  }
  close(connection);
  if (data.empty()) return;
  std::string cwd;
  std::vector<std::string> args;
  decode(data, cwd, args);
  if (callback_) callback_(args, cwd);
}

#else  // _WIN32

std::string SingleInstancePlugin::runtime_folder() { return {}; }

namespace {
// The hand-over window lives on the thread that sets the plugins up, the one that goes on to pump
// the event loop: a second launch's message is then answered there, as the GLib watch does on Linux,
// and the callback may touch the windows directly.
LRESULT CALLBACK hand_over_window_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_NCCREATE) {
    const auto* create = reinterpret_cast<const CREATESTRUCTW*>(lparam);
    SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
  } else if (message == WM_COPYDATA) {
    const auto* copy = reinterpret_cast<const COPYDATASTRUCT*>(lparam);
    if (!copy || copy->dwData != kCopyDataId) return 1;
    auto* self = reinterpret_cast<SingleInstancePlugin*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    std::string cwd;
    std::vector<std::string> args;
    const std::string_view data =
        copy->lpData ? std::string_view(static_cast<const char*>(copy->lpData), copy->cbData) : std::string_view();
    SingleInstancePlugin::decode(data, cwd, args);
    // Nothing may unwind through the system's frames that called us.
    try {
      if (self) self->deliver_for_windows(args, cwd);
    } catch (...) {
    }
    return 1;
  }
  return DefWindowProcW(window, message, wparam, lparam);
}
}  // namespace

SingleInstancePlugin::~SingleInstancePlugin() {
  if (window_) {
    DestroyWindow(static_cast<HWND>(window_));
    UnregisterClassW(class_name_.c_str(), GetModuleHandleW(nullptr));
  }
  if (mutex_) CloseHandle(mutex_);
}

bool SingleInstancePlugin::setup(ShellServices& services, int& exit_code) {
  const std::string id = services.bundle_identifier();
  const std::wstring class_name = widen_utf8(id + "-sic");
  const std::wstring title = widen_utf8(id + "-siw");
  const std::wstring mutex_name = widen_utf8(id + "-sim");
  mutex_ = CreateMutexW(nullptr, TRUE, mutex_name.c_str());
  if (GetLastError() == ERROR_ALREADY_EXISTS) {
    if (HWND other = FindWindowW(class_name.c_str(), title.c_str())) {
      const std::string data = encode(current_directory(), argv_);
      COPYDATASTRUCT copy{kCopyDataId, static_cast<DWORD>(data.size()), const_cast<char*>(data.data())};
      SendMessageW(other, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&copy));
      exit_code = 0;
      return false;
    }
    return true;  // no hand-over window: an independent instance without one of its own
  }
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof(wc);
  wc.lpfnWndProc = hand_over_window_proc;
  wc.hInstance = GetModuleHandleW(nullptr);
  wc.lpszClassName = class_name.c_str();
  RegisterClassExW(&wc);  // already registered is fine: same procedure
  // Top-level, so FindWindow sees it, and never shown.
  HWND window = CreateWindowExW(WS_EX_TOOLWINDOW | WS_EX_NOACTIVATE, class_name.c_str(), title.c_str(), WS_POPUP,
                                0, 0, 0, 0, nullptr, nullptr, wc.hInstance, this);
  if (window) {
    window_ = window;
    class_name_ = class_name;
  }
  return true;
}

void SingleInstancePlugin::receive(int) {}

#endif

}  // namespace corvanite::platform
