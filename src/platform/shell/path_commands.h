#pragma once

// The built-in path group: base directories (the application's data folder above all) and joining,
// splitting and normalising paths.

#include <optional>
#include <string>

#include "platform/shell/plugin.h"

namespace corvanite::platform {

class PathCommands : public Plugin {
 public:
  explicit PathCommands(std::string bundle_identifier) : identifier_(std::move(bundle_identifier)) {}
  std::string_view name() const override { return "path"; }
  bool invoke(std::string_view command, const nlohmann::json& args, const config::UrlScope* scope,
              const Reply& reply) override;

  // A base directory by its number (AppData = 14, as the interface's path API numbers them) or its
  // name ("AppData"); nothing when unknown or not resolvable here.
  std::optional<std::string> base_directory(const nlohmann::json& directory) const;

 private:
  std::string identifier_;
};

}  // namespace corvanite::platform
