/*
 * Builds one set of test keys per process by running openssl and minisign through run: a CA made
 * for this run, a loopback server certificate it signs, and two minisign key pairs, all kept in a
 * temporary folder that the static holder deletes at exit. The other helpers read and write bytes,
 * base64-encode, sign packages, build ZIP archives, make fake installer payloads and record
 * launches. sign and make_zip each work in their own temporary folder, remove it, and return only
 * the result.
 */
#include "updater_test_support.h"

#include <openssl/evp.h>
#include <zip.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <system_error>

namespace corvanite::updater::testing {
namespace fs = std::filesystem;
namespace {

// Paths go through the shell, so each one is wrapped in single quotes to survive spaces.
std::string quote(const fs::path& p) { return "'" + p.string() + "'"; }

MinisignKeyPair make_key_pair(const fs::path& folder, const std::string& name) {
  MinisignKeyPair k{folder / (name + ".pub"), folder / (name + ".key")};
  // -W leaves the secret key without a password, so later signing needs no prompt, and -f
  // overwrites files left by an earlier run.
  run("minisign -G -W -f -p " + quote(k.public_key_file) + " -s " + quote(k.secret_key_file));
  return k;
}

struct MaterialHolder {
  TestMaterial material;
  MaterialHolder() {
    const fs::path f = make_temp_folder("corvanite-updater-test-keys");
    material.folder = f;
    // A certificate authority of this test run only, and a loopback server certificate it signs.
    const std::string ec = " -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes ";
    run("openssl req -x509" + ec + "-keyout " + quote(f / "ca.key") + " -out " + quote(f / "ca.pem") +
        " -days 2 -subj '/CN=Corvanite updater test CA' -addext 'basicConstraints=critical,CA:TRUE'"
        " -addext 'keyUsage=critical,keyCertSign,cRLSign'");
    run("openssl req" + ec + "-keyout " + quote(f / "server.key") + " -out " + quote(f / "server.csr") +
        " -subj '/CN=127.0.0.1'");
    {
      std::ofstream ext(f / "server.ext");
      ext << "subjectAltName=IP:127.0.0.1,DNS:localhost\nbasicConstraints=CA:FALSE\n"
             "keyUsage=critical,digitalSignature\nextendedKeyUsage=serverAuth\n";
    }
    // -CAcreateserial writes a serial file next to ca.pem; it is removed along with the folder.
    run("openssl x509 -req -in " + quote(f / "server.csr") + " -CA " + quote(f / "ca.pem") + " -CAkey " +
        quote(f / "ca.key") + " -CAcreateserial -days 2 -out " + quote(f / "server.pem") + " -extfile " +
        quote(f / "server.ext"));
    material.ca_file = f / "ca.pem";
    material.server_chain_file = f / "server.pem";
    material.server_key_file = f / "server.key";
    material.key = make_key_pair(f, "configured");
    material.other = make_key_pair(f, "other");
  }
  ~MaterialHolder() {
    // The error_code overload keeps removal failures from throwing during static destruction at
    // exit.
    std::error_code ec;
    fs::remove_all(material.folder, ec);
  }
};

}  // namespace

fs::path make_temp_folder(const std::string& prefix) {
  std::string pattern = (fs::temp_directory_path() / (prefix + "-XXXXXX")).string();
  // mkdtemp replaces the XXXXXX in place inside the string's buffer, so the returned path is the
  // folder it actually created.
  if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
  return pattern;
}

Bytes read_bytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  // The extra parentheses around the first iterator stop this from being parsed as a function
  // declaration.
  return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

std::string read_text(const fs::path& path) {
  const Bytes b = read_bytes(path);
  return std::string(b.begin(), b.end());
}

void write_bytes(const fs::path& path, const Bytes& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

Bytes to_bytes(const std::string& text) { return Bytes(text.begin(), text.end()); }

std::string base64(const std::string& bytes) {
  // Each 3 input bytes, rounded up, become 4 characters, plus one for the NUL that EVP_EncodeBlock
  // writes. For 5 bytes that is 4*(7/3)+1 = 9; n is 8, and the resize drops the NUL.
  std::string out(4 * ((bytes.size() + 2) / 3) + 1, '\0');
  const int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                                reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<int>(bytes.size()));
  out.resize(static_cast<std::size_t>(n));
  return out;
}

void run(const std::string& command_line) {
  // stderr is merged into the pipe, so the exception can carry the tool's error text.
  const std::string full = command_line + " 2>&1";
  FILE* pipe = ::popen(full.c_str(), "r");
  if (!pipe) throw std::runtime_error("could not run: " + command_line);
  std::string output;
  std::array<char, 512> buf{};
  while (std::fgets(buf.data(), static_cast<int>(buf.size()), pipe)) output += buf.data();
  // pclose returns the command's wait status, so a nonzero exit from the tool, or a shell failure,
  // throws with the captured output.
  if (::pclose(pipe) != 0) throw std::runtime_error("failed: " + command_line + "\n" + output);
}

std::string MinisignKeyPair::pubkey_setting() const { return base64(read_text(public_key_file)); }

const TestMaterial& material() {
  // A function-local static is built on the first call, with initialization that is thread-safe,
  // and destroyed at program exit, which removes the folder.
  static MaterialHolder holder;
  return holder.material;
}

std::string sign(const Bytes& bytes, const MinisignKeyPair& key, SignatureKind kind, const std::string& trusted_comment) {
  const fs::path folder = make_temp_folder("corvanite-updater-sign");
  const fs::path file = folder / "package";
  const fs::path sig = folder / "package.minisig";
  write_bytes(file, bytes);
  // -l asks for the legacy signature format, -x names the signature file, and -t sets the trusted
  // comment.
  run(std::string("minisign -S") + (kind == SignatureKind::legacy ? " -l" : "") + " -s '" + key.secret_key_file.string() +
      "' -m '" + file.string() + "' -x '" + sig.string() + "' -t '" + trusted_comment + "'");
  const std::string text = read_text(sig);
  fs::remove_all(folder);
  return base64(text);
}

Bytes make_zip(const std::vector<std::pair<std::string, std::string>>& entries) {
  const fs::path folder = make_temp_folder("corvanite-updater-zip");
  const fs::path path = folder / "package.zip";
  int error = 0;
  zip_t* zip = zip_open(path.string().c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
  if (!zip) throw std::runtime_error("zip_open failed");
  for (const auto& [name, content] : entries) {
    // A freep of 0 means libzip neither copies nor frees the buffer, so each entry's string must
    // stay alive until zip_close, which is where the data is read.
    zip_source_t* source = zip_source_buffer(zip, content.data(), content.size(), 0);
    if (!source || zip_file_add(zip, name.c_str(), source, ZIP_FL_ENC_UTF_8) < 0)
      throw std::runtime_error("zip_file_add failed");
  }
  if (zip_close(zip) != 0) throw std::runtime_error("zip_close failed");
  Bytes bytes = read_bytes(path);
  fs::remove_all(folder);
  return bytes;
}

Bytes fake_executable(const std::string& marker) { return to_bytes("MZ corvanite test " + marker); }

Bytes fake_msi(const std::string& marker) {
  Bytes b = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
  const Bytes rest = to_bytes(" corvanite test " + marker);
  b.insert(b.end(), rest.begin(), rest.end());
  return b;
}

void RecordingLauncher::launch(const InstallerLaunch& launch) {
  // Whether the file exists is checked at launch time, and its bytes are captured only then,
  // because the updater may delete it afterwards.
  LaunchRecord r{launch, fs::is_regular_file(launch.file), {}};
  if (r.file_existed) r.file_bytes = read_bytes(launch.file);
  launches.push_back(std::move(r));
}

std::vector<fs::path> files_below(const fs::path& folder) {
  std::vector<fs::path> files;
  // A missing folder gives an empty list instead of letting the directory iterator throw.
  if (!fs::exists(folder)) return files;
  for (const auto& entry : fs::recursive_directory_iterator(folder))
    if (entry.is_regular_file()) files.push_back(entry.path());
  return files;
}

}  // namespace corvanite::updater::testing
