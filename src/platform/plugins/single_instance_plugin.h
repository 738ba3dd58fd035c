#pragma once

// One instance at a time. The first instance listens for hand-overs; a later launch hands it its
// working directory and arguments and exits with code 0. Linux: a per-user lock file and a Unix-domain
// socket in the user's runtime folder, both named from the bundle identifier. Windows: the mutex
// id + "-sim", a hidden window of class id + "-sic" titled id + "-siw", and WM_COPYDATA 1542.

#include <functional>
#include <string>
#include <vector>

#include "platform/shell/plugin.h"

namespace corvanite::platform {

class SingleInstancePlugin : public Plugin {
 public:
  using Callback = std::function<void(const std::vector<std::string>& args, const std::string& cwd)>;

  // `argv`: this process's arguments, program path first.
  SingleInstancePlugin(Callback callback, std::vector<std::string> argv);
  ~SingleInstancePlugin() override;

  std::string_view name() const override { return "single-instance"; }
  bool setup(ShellServices& services, int& exit_code) override;
  bool invoke(std::string_view, const nlohmann::json&, const config::UrlScope*, const Reply&) override {
    return false;
  }

  // The hand-over text: working directory, "|", the arguments joined with "|", and one zero byte.
  static std::string encode(const std::string& cwd, const std::vector<std::string>& argv);
  // Up to the zero byte, split at every "|": the working directory, then the arguments.
  static void decode(std::string_view data, std::string& cwd, std::vector<std::string>& args);

  // Where the Linux lock "<id>-si.lock" and socket "<id>-si.sock" live; empty when nowhere private.
  static std::string runtime_folder();

#ifdef _WIN32
  void deliver_for_windows(const std::vector<std::string>& args, const std::string& cwd) {
    if (callback_) callback_(args, cwd);
  }
#endif

 private:
  void receive(int connection);
  Callback callback_;
  std::vector<std::string> argv_;
  int lock_fd_ = -1;
  int listen_fd_ = -1;
  unsigned watch_ = 0;
  std::string socket_path_;
#ifdef _WIN32
  void* mutex_ = nullptr;
  void* window_ = nullptr;
  std::wstring class_name_;
#endif
};

}  // namespace corvanite::platform
