#pragma once

// What the custom scheme answers for a path: the embedded file, its content type and status.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "config/embedded_assets.h"

namespace corvanite::platform {

struct AssetResponse {
  int status = 404;
  std::string content_type = "text/plain; charset=utf-8";
  std::vector<std::uint8_t> body;
};

// "/" serves "/index.html"; a query or fragment is not part of the path.
AssetResponse asset_response(config::EmbeddedAssetTable table, std::string_view path);

std::string content_type_for(std::string_view path);

}  // namespace corvanite::platform
