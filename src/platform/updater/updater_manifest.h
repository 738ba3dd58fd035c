#pragma once

// The update manifest the endpoint answers with, and the choice of its package for this platform.

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/updater/updater_version.h"

namespace corvanite::updater {

struct PlatformEntry {
  std::string url;
  std::string signature;
};

struct UpdateManifest {
  Version version;
  std::string version_text;
  std::optional<std::string> notes;
  std::optional<std::string> pub_date;  // checked RFC 3339 text
  std::optional<std::map<std::string, PlatformEntry>> platforms;
  std::optional<std::string> url;
  std::optional<std::string> signature;
};

// Throws UpdaterError with the reader's message ("missing field `version`", ...).
UpdateManifest read_manifest(const nlohmann::ordered_json& body);

// Empty when the text is RFC 3339 date and time, else what is wrong with it.
std::optional<std::string> rfc3339_error(std::string_view text);

// The package for the first of `keys` that the manifest has, or the top-level url and signature
// when it has no "platforms". `target_given` picks the message for a missing key.
PlatformEntry choose_entry(const UpdateManifest& manifest, const std::vector<std::string>& keys, bool target_given);

}  // namespace corvanite::updater
