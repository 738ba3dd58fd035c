/*
 * Maps a request path to an embedded file and builds the response: 404 with "not found" text when
 * absent, 500 when decompression fails, otherwise 200 with the decompressed bytes and a content
 * type chosen from the extension.
 */
#include "platform/shell/asset_response.h"

#include <algorithm>
#include <cctype>

namespace corvanite::platform {

std::string content_type_for(std::string_view path) {
  const auto dot = path.rfind('.');
  // The extension is taken after the last dot anywhere in the path and lower-cased, so "/a/App.JS"
  // gives "js"; no dot gives an empty extension and the octet-stream default.
  std::string ext = dot == std::string_view::npos ? std::string() : std::string(path.substr(dot + 1));
  std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
  static const std::pair<std::string_view, std::string_view> kTypes[] = {
      {"html", "text/html; charset=utf-8"}, {"htm", "text/html; charset=utf-8"},
      {"js", "text/javascript; charset=utf-8"}, {"mjs", "text/javascript; charset=utf-8"},
      {"css", "text/css; charset=utf-8"}, {"json", "application/json"},
      {"png", "image/png"}, {"jpg", "image/jpeg"}, {"jpeg", "image/jpeg"},
      {"gif", "image/gif"}, {"svg", "image/svg+xml"}, {"ico", "image/x-icon"},
      {"webp", "image/webp"}, {"woff", "font/woff"}, {"woff2", "font/woff2"},
      {"ttf", "font/ttf"}, {"txt", "text/plain; charset=utf-8"}, {"wasm", "application/wasm"},
      {"map", "application/json"}};
  for (const auto& [e, type] : kTypes)
    if (e == ext) return std::string(type);
  return "application/octet-stream";
}

AssetResponse asset_response(config::EmbeddedAssetTable table, std::string_view path) {
  const auto cut = path.find_first_of("?#");
  if (cut != std::string_view::npos) path = path.substr(0, cut);
  // Query and fragment are cut first, so "/?x=1" also becomes "/index.html".
  if (path.empty() || path == "/") path = "/index.html";
  AssetResponse response;
  const config::EmbeddedAsset* asset = config::find_embedded_asset(table, path);
  if (asset == nullptr) {
    // The status stays at its default 404 and the content type at plain text.
    const std::string text = "not found";
    response.body.assign(text.begin(), text.end());
    return response;
  }
  auto bytes = config::decompress_asset(*asset);
  if (!bytes) {
    response.status = 500;
    const std::string text = "the embedded file is damaged";
    response.body.assign(text.begin(), text.end());
    return response;
  }
  response.status = 200;
  response.content_type = content_type_for(path);
  response.body = std::move(*bytes);
  return response;
}

}  // namespace corvanite::platform
