/*
 * Checks the generated table of embedded interface files against the build output folder named by
 * CORVANITE_UI_DIST. It also checks lookup and decompression on small hand-made tables, and runs
 * the generator tool on a temporary folder. A table entry carries a path that begins with a slash,
 * the compressed bytes and the decompressed size. decompress_asset gives an empty result when the
 * stream is damaged or its length differs from that size. find_embedded_asset answers a pointer
 * into the table, or nullptr.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>

#include "config/embedded_assets.h"

namespace corvanite::config {
namespace {

namespace fs = std::filesystem;

// Reads a whole file as raw bytes; binary mode leaves line endings untouched, so the comparison
// with decompressed assets is exact.
std::vector<std::uint8_t> read_bytes(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The table holds exactly the files of the interface's build output, each decompressing to its bytes.
TEST(EmbeddedAssets, MatchTheInterfaceBuildOutput) {
  const fs::path dist = CORVANITE_UI_DIST;
  std::set<std::string> on_disk;
  if (fs::is_directory(dist))
    for (const auto& e : fs::recursive_directory_iterator(dist))
      if (e.is_regular_file()) on_disk.insert("/" + fs::relative(e.path(), dist).generic_string());
  const auto table = embedded_assets();
  std::set<std::string> embedded;
  for (const auto& asset : table) {
    SCOPED_TRACE(std::string(asset.path));
    EXPECT_TRUE(asset.path.starts_with("/"));
    embedded.insert(std::string(asset.path));
    const auto bytes = decompress_asset(asset);
    ASSERT_TRUE(bytes);
    EXPECT_EQ(bytes->size(), asset.size);
    if (on_disk.count(std::string(asset.path))) {
      // substr(1) drops the leading slash so the path joins under dist instead of replacing it as
      // an absolute path.
      EXPECT_EQ(*bytes, read_bytes(dist / std::string(asset.path.substr(1))));
    }
    // Lookup must answer this very entry in the table, not an equal copy found elsewhere.
    EXPECT_EQ(find_embedded_asset(asset.path), &asset);
  }
  EXPECT_EQ(embedded, on_disk);
  EXPECT_TRUE(std::is_sorted(table.begin(), table.end(),
                             [](const EmbeddedAsset& a, const EmbeddedAsset& b) { return a.path < b.path; }));
  // index.html is only required when the build produced one.
  if (on_disk.count("/index.html")) {
    EXPECT_NE(find_embedded_asset("/index.html"), nullptr);
  }
}

TEST(EmbeddedAssets, LookupMissesAndDamagedStreams) {
  static const std::uint8_t kHello[] = {0x0b, 0x02, 0x80, 'h', 'e', 'l', 'l', 'o', 0x03};  // Brotli of "hello"
  // Each declared size is 5, the decompressed length of kHello.
  const EmbeddedAsset table[] = {{"/a.js", kHello, 5}, {"/b.css", kHello, 5}, {"/index.html", kHello, 5}};
  EXPECT_EQ(find_embedded_asset(table, "/b.css"), &table[1]);
  EXPECT_EQ(find_embedded_asset(table, "/index.html"), &table[2]);
  // Lookup is exact: a prefix, a suffix, a trailing slash, a missing leading slash or an empty
  // path all miss, as does any path in an empty table.
  for (const char* miss : {"", "/", "index.html", "/b.cs", "/c", "/a.js/"}) EXPECT_EQ(find_embedded_asset(table, miss), nullptr);
  EXPECT_EQ(find_embedded_asset({}, "/a.js"), nullptr);
  const auto hello = decompress_asset(table[0]);
  ASSERT_TRUE(hello);
  EXPECT_EQ(std::string(hello->begin(), hello->end()), "hello");
  // Declared sizes of 4 and 6 disagree with the stream's 5 bytes, and the first 5 bytes of the
  // stream are incomplete; each must give no result.
  EXPECT_FALSE(decompress_asset({"/x", kHello, 4}));
  EXPECT_FALSE(decompress_asset({"/x", kHello, 6}));
  EXPECT_FALSE(decompress_asset({"/x", std::span(kHello, 5), 5}));
}

// The generator on a folder of its own: nested paths with forward slashes, sorted, and an empty table
// for a folder that does not exist.
TEST(EmbedAssetsTool, GeneratesTheTable) {
  // The process id keeps concurrent test runs from sharing the folder, and removing it first
  // clears leftovers of an earlier run.
  const fs::path root = fs::temp_directory_path() / ("corvanite-embed-" + std::to_string(::getpid()));
  fs::remove_all(root);
  fs::create_directories(root / "in" / "assets");
  std::ofstream(root / "in" / "index.html") << "<!doctype html>";
  std::ofstream(root / "in" / "assets" / "app-1.js") << "console.log(1)";
  std::ofstream(root / "in" / "empty.txt");
  const std::string tool = CORVANITE_EMBED_TOOL;
  // Single quotes let the shell pass paths that contain spaces; a nonzero exit status fails the
  // test at once.
  ASSERT_EQ(std::system(("'" + tool + "' '" + (root / "in").string() + "' '" + (root / "out.cpp").string() + "'").c_str()), 0);
  std::ifstream in(root / "out.cpp");
  const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  // Sizes are the byte counts of the written texts: 14 for console.log(1), 15 for the doctype line
  // and 0 for the empty file. Indices follow sorted path order, /assets before /empty.txt before
  // /index.html.
  const auto a = text.find("{\"/assets/app-1.js\", kAsset0, 14u}");
  const auto b = text.find("{\"/empty.txt\", kAsset1, 0u}");
  const auto c = text.find("{\"/index.html\", kAsset2, 15u}");
  EXPECT_TRUE(a != std::string::npos && b != std::string::npos && c != std::string::npos) << text;
  EXPECT_TRUE(a < b && b < c);
  // A folder that does not exist still exits with status 0 and yields a function returning an
  // empty table.
  ASSERT_EQ(std::system(("'" + tool + "' '" + (root / "missing").string() + "' '" + (root / "none.cpp").string() + "'").c_str()), 0);
  std::ifstream none(root / "none.cpp");
  const std::string empty{std::istreambuf_iterator<char>(none), std::istreambuf_iterator<char>()};
  EXPECT_NE(empty.find("return {};"), std::string::npos);
  fs::remove_all(root);
}

}  // namespace
}  // namespace corvanite::config
