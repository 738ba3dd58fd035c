/*
 * Turns package bytes into an installer file on disk. recognise_package tells a zip archive, an
 * NSIS executable and an MSI package apart by their leading bytes. make_temporary_folder creates a
 * folder with a fresh name under a given root. write_file stores raw bytes. extract_installer
 * unpacks a zip into a folder, refuses entries that would land outside it and answers the first
 * installer file found. Failures throw UpdaterError with the step that failed.
 */
#include "platform/updater/updater_package.h"

#include <zip.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <system_error>
#include <vector>

#ifndef _WIN32
#include <cstdlib>
#endif

#include "platform/updater/updater_error.h"

namespace corvanite::updater {
namespace fs = std::filesystem;
namespace {

// Bytes shorter than the prefix never match.
bool starts_with(std::span<const std::uint8_t> bytes, std::initializer_list<std::uint8_t> prefix) {
  if (bytes.size() < prefix.size()) return false;
  return std::equal(prefix.begin(), prefix.end(), bytes.begin());
}

// zip_discard closes the archive without writing anything back.
struct ZipCloser {
  void operator()(zip_t* z) const { zip_discard(z); }
};
struct ZipFileCloser {
  void operator()(zip_file_t* f) const { zip_fclose(f); }
};

// The entry's path under the folder, or nothing when the name is absolute or climbs out.
std::optional<fs::path> entry_path(std::string name) {
  // Backslashes become slashes first, so Windows-style names are checked the same way.
  for (char& c : name)
    if (c == '\\') c = '/';
  // Names starting with '/' and drive forms such as "C:x" are refused.
  if (name.empty() || name.front() == '/' || (name.size() > 1 && name[1] == ':')) return std::nullopt;
  fs::path relative;
  std::size_t start = 0;
  // Any ".." segment refuses the name, even "a/../b". Empty and "." segments are dropped, so
  // "./a//b" gives a/b. A name with nothing left, such as "./", is refused.
  while (start <= name.size()) {
    const std::size_t slash = name.find('/', start);
    const std::string part = name.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
    if (part == "..") return std::nullopt;
    if (!part.empty() && part != ".") relative /= fs::path(std::u8string(part.begin(), part.end()));
    if (slash == std::string::npos) break;
    start = slash + 1;
  }
  if (relative.empty()) return std::nullopt;
  return relative;
}


}  // namespace

// Checks run in order: the zip signatures first, including one with four extra leading bytes, then
// "MZ" as nsis, then the eight-byte msi signature. Anything else throws.
PackageFormat recognise_package(std::span<const std::uint8_t> bytes) {
  if (starts_with(bytes, {'P', 'K', 3, 4}) || starts_with(bytes, {'P', 'K', 5, 6}) ||
      starts_with(bytes, {'P', 'K', 7, 8}) || starts_with(bytes, {'P', 'K', '0', '0', 'P', 'K', 3, 4}))
    return PackageFormat::zip;
  if (starts_with(bytes, {'M', 'Z'})) return PackageFormat::nsis;
  if (starts_with(bytes, {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1})) return PackageFormat::msi;
  throw UpdaterError("invalid updater binary format");
}

// On POSIX, mkdtemp fills the XXXXXX and creates the folder under a unique name in one step. On
// Windows, up to 100 random eight-hex-digit names are tried.
fs::path make_temporary_folder(const fs::path& root) {
#ifndef _WIN32
  std::string pattern = (root / "corvanite-update-XXXXXX").string();
  if (!mkdtemp(pattern.data()))
    throw UpdaterError("could not create a temporary folder: " + std::error_code(errno, std::generic_category()).message());
  return fs::path(pattern);
#else
  std::random_device random;
  for (int attempt = 0; attempt < 100; ++attempt) {
    char name[32];
    std::snprintf(name, sizeof name, "corvanite-update-%08x", static_cast<unsigned>(random()));
    std::error_code ec;
    const fs::path folder = root / name;
    // create_directory answers false without an error when the folder already exists, so the loop
    // tries another name; any real error throws.
    if (fs::create_directory(folder, ec)) return folder;
    if (ec) throw UpdaterError("could not create a temporary folder: " + ec.message());
  }
  throw UpdaterError("could not create a temporary folder");
#endif
}

// The file is truncated. Write and close failures both leave the stream failed, so one check after
// close() catches either.
void write_file(const fs::path& path, std::span<const std::uint8_t> bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  out.close();
  if (!out) throw UpdaterError("could not write the update to " + path.string());
}

// The buffer source reads the archive in place and does not free it (last flag 0). On a failed
// open the source is freed here, because the archive takes ownership of it only on success.
fs::path extract_installer(std::span<const std::uint8_t> archive, const fs::path& folder) {
  zip_error_t error;
  zip_error_init(&error);
  zip_source_t* source = zip_source_buffer_create(archive.data(), archive.size(), 0, &error);
  if (!source) {
    zip_error_fini(&error);
    throw UpdaterError("invalid updater binary format");
  }
  std::unique_ptr<zip_t, ZipCloser> zip(zip_open_from_source(source, ZIP_RDONLY, &error));
  if (!zip) {
    const std::string why = zip_error_strerror(&error);
    zip_source_free(source);
    zip_error_fini(&error);
    throw UpdaterError("could not open the update archive: " + why);
  }
  zip_error_fini(&error);

  std::optional<fs::path> installer;
  const zip_int64_t count = zip_get_num_entries(zip.get(), 0);
  std::vector<char> buffer(1 << 16);
  // Entries are extracted in index order. The first bad entry aborts, leaving earlier files in the
  // folder.
  for (zip_int64_t i = 0; i < count; ++i) {
    const char* raw = zip_get_name(zip.get(), static_cast<zip_uint64_t>(i), ZIP_FL_ENC_GUESS);
    if (!raw) throw UpdaterError("could not read the update archive");
    const std::string name = raw;
    const auto relative = entry_path(name);
    if (!relative) throw UpdaterError("the update archive has an entry outside its folder: " + name);
    const fs::path target = folder / *relative;
    std::error_code ec;
    // A name ending in a slash is a directory entry and gets no file.
    if (name.back() == '/' || name.back() == '\\') {
      fs::create_directories(target, ec);
      if (ec) throw UpdaterError("could not extract the update: " + ec.message());
      continue;
    }
    fs::create_directories(target.parent_path(), ec);
    if (ec) throw UpdaterError("could not extract the update: " + ec.message());
    // Each file is copied in 64 KiB chunks through the shared buffer.
    std::unique_ptr<zip_file_t, ZipFileCloser> file(zip_fopen_index(zip.get(), static_cast<zip_uint64_t>(i), 0));
    if (!file) throw UpdaterError("could not read the update archive: " + std::string(zip_strerror(zip.get())));
    std::ofstream out(target, std::ios::binary | std::ios::trunc);
    for (;;) {
      const zip_int64_t n = zip_fread(file.get(), buffer.data(), buffer.size());
      if (n < 0) throw UpdaterError("could not read the update archive: " + std::string(zip_file_strerror(file.get())));
      if (n == 0) break;
      out.write(buffer.data(), static_cast<std::streamsize>(n));
    }
    out.close();
    if (!out) throw UpdaterError("could not write the update to " + target.string());
    const std::string ext = target.extension().string();
    // The first .exe or .msi in archive order wins, at any depth; later ones are still extracted.
    if (!installer && (ext == ".exe" || ext == ".msi")) installer = target;
  }
  // Checked only after every entry is written, so an archive without an installer still leaves its
  // files behind.
  if (!installer) throw UpdaterError("binary for the current target not found in the archive");
  return *installer;
}

}  // namespace corvanite::updater
