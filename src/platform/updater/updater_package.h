#pragma once

// What an update package is, and where its installer lands on disk.

#include <cstdint>
#include <filesystem>
#include <span>

namespace corvanite::updater {

enum class PackageFormat { zip, nsis, msi };

// By the first bytes; throws "invalid updater binary format" for anything else.
PackageFormat recognise_package(std::span<const std::uint8_t> bytes);

// A new folder of its own (mode 0700 where modes exist) under `root`.
std::filesystem::path make_temporary_folder(const std::filesystem::path& root);

// Extracts every entry into `folder` and answers the first file whose extension is "exe" or
// "msi", in archive order. Throws "binary for the current target not found in the archive"
// without one; an entry that would land outside `folder` fails the whole archive.
std::filesystem::path extract_installer(std::span<const std::uint8_t> zip, const std::filesystem::path& folder);

void write_file(const std::filesystem::path& path, std::span<const std::uint8_t> bytes);

}  // namespace corvanite::updater
