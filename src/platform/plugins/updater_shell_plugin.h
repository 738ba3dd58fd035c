#pragma once

// The shell's updater plugin carrying the updater's four commands. Each command runs on a thread of
// its own and answers on the main thread; download events go out through the page's channel.

#include <functional>
#include <memory>

#include "platform/plugins/updater_plugin.h"
#include "platform/updater/updater_service.h"

namespace corvanite::updater {

class SignedUpdaterPlugin final : public platform::UpdaterPlugin {
 public:
  // `environment` is asked once, at set-up; tests replace the launcher and the process end there.
  explicit SignedUpdaterPlugin(std::function<UpdaterEnvironment()> environment = {});
  ~SignedUpdaterPlugin() override;

  // Throws UpdaterError for an endpoint that is not https (unless the settings allow it), so the
  // application does not start.
  bool setup(platform::ShellServices& services, int& exit_code) override;

 private:
  struct Link;
  std::function<UpdaterEnvironment()> environment_;
  std::shared_ptr<Link> link_;
};

}  // namespace corvanite::updater
