#pragma once

#include <filesystem>
#include <optional>

namespace corvanite::platform {

// The user's roaming application-data folder: on Windows the known folder FOLDERID_RoamingAppData; on
// Linux $XDG_DATA_HOME when it is an absolute path, else $HOME/.local/share. Nothing when it cannot be
// resolved. It is not created.
std::optional<std::filesystem::path> roaming_app_data_folder();

}  // namespace corvanite::platform
