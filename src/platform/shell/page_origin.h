#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace corvanite::platform {

// The scheme and host of the embedded interface's pages.
inline constexpr std::string_view kAppScheme = "corvanite";
inline constexpr std::string_view kAppOrigin = "corvanite://localhost";

// "scheme://host[:port]" of an absolute URL, scheme and host lower-cased; nothing for a URL without
// an authority (about:, data:, blob:).
std::optional<std::string> origin_of(std::string_view url);

}  // namespace corvanite::platform
