#include "embedded_assets.h"

#include <brotli/decode.h>

#include <algorithm>

namespace corvanite::config {

// Written by tools/embed-assets from the interface's build output.
EmbeddedAssetTable generated_embedded_assets();

EmbeddedAssetTable embedded_assets() { return generated_embedded_assets(); }

const EmbeddedAsset* find_embedded_asset(std::string_view path) { return find_embedded_asset(embedded_assets(), path); }

const EmbeddedAsset* find_embedded_asset(EmbeddedAssetTable table, std::string_view path) {
  const auto it = std::lower_bound(table.begin(), table.end(), path,
                                   [](const EmbeddedAsset& asset, std::string_view p) { return asset.path < p; });
  if (it == table.end() || it->path != path) return nullptr;
  return &*it;
}

std::optional<std::vector<std::uint8_t>> decompress_asset(const EmbeddedAsset& asset) {
  std::vector<std::uint8_t> out(asset.size);
  std::size_t size = out.size();
  // One extra byte of room would reveal a stream longer than recorded; the exact size must come out.
  if (BrotliDecoderDecompress(asset.brotli.size(), asset.brotli.data(), &size, out.data()) != BROTLI_DECODER_RESULT_SUCCESS ||
      size != asset.size)
    return std::nullopt;
  return out;
}

}  // namespace corvanite::config
