#pragma once

// The interface's files compiled into the program, each Brotli-compressed, looked up by URL path.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace corvanite::config {

struct EmbeddedAsset {
  std::string_view path;                 // URL path inside the application's origin, beginning with "/"
  std::span<const std::uint8_t> brotli;  // the file's bytes, Brotli-compressed
  std::size_t size;                      // bytes after decompression
};

// Sorted by path.
using EmbeddedAssetTable = std::span<const EmbeddedAsset>;

EmbeddedAssetTable embedded_assets();

// Nothing for a path that is not in the table.
const EmbeddedAsset* find_embedded_asset(std::string_view path);
const EmbeddedAsset* find_embedded_asset(EmbeddedAssetTable table, std::string_view path);

// The file's original bytes; nothing when the stored stream does not decode to the recorded size.
std::optional<std::vector<std::uint8_t>> decompress_asset(const EmbeddedAsset& asset);

}  // namespace corvanite::config
