/*
 * Prepares the parts of an updater request. It fills the endpoint template's placeholders,
 * extracts and lower-cases a URL's scheme, lists the manifest keys for a platform, and checks and
 * searches request headers. Every function is pure string work. Header failures throw
 * UpdaterError.
 */
#include "platform/updater/updater_endpoint.h"

#include "platform/updater/updater_error.h"

namespace corvanite::updater {
namespace {

void replace_all(std::string& text, std::string_view from, std::string_view to) {
  // The search resumes after the inserted text, so a value that itself contains the placeholder is
  // not expanded again.
  for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
}

char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// The token characters of an HTTP header name: letters, digits and the listed symbols. Spaces,
// colons and bytes of 0x80 and above are all rejected.
bool is_token_char(unsigned char c) {
  if ((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) return true;
  return std::string_view("!#$%&'*+-.^_`|~").find(static_cast<char>(c)) != std::string_view::npos;
}

}  // namespace

std::string percent_encode_version(std::string_view version) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : version) {
    // For example, "1.0.0+build" becomes "1.0.0%2Bbuild". The '+' byte is 0x2B, so it maps to
    // kHex[2] and kHex[11].
    if (c < 0x20 || c >= 0x7F || c == '+') {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 15];
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

std::string expand_endpoint(std::string_view url_template, const EndpointValues& values) {
  const std::string version = percent_encode_version(values.current_version);
  // An absent installer is written as "unknown" in the URL.
  const std::string bundle = values.installer.value_or("unknown");
  const std::pair<std::string_view, std::string_view> table[] = {
      {"current_version", version}, {"target", values.target}, {"arch", values.arch}, {"bundle_type", bundle}};
  std::string url(url_template);
  // The encoded form is replaced first, so a template that was URL-encoded as a whole still has
  // its placeholders filled.
  for (const auto& [name, value] : table) replace_all(url, "%7B%7B" + std::string(name) + "%7D%7D", value);
  for (const auto& [name, value] : table) replace_all(url, "{{" + std::string(name) + "}}", value);
  return url;
}

std::string url_scheme(std::string_view url) {
  const std::size_t colon = url.find(':');
  if (colon == std::string_view::npos || colon == 0) return {};
  std::string scheme;
  for (std::size_t i = 0; i < colon; ++i) {
    const char c = url[i];
    const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    const bool ok = letter || (i > 0 && ((c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.'));
    if (!ok) return {};
    scheme += lower(c);
  }
  return scheme;
}

std::vector<std::string> platform_keys(std::string_view os, std::string_view arch,
                                       const std::optional<std::string>& installer,
                                       const std::optional<std::string>& target) {
  if (target) return {*target};
  const std::string base = std::string(os) + "-" + std::string(arch);
  // For example, "linux", "x86_64" and "deb" give {"linux-x86_64-deb", "linux-x86_64"}, with the
  // more specific key first.
  if (installer) return {base + "-" + *installer, base};
  return {base};
}

void validate_headers(const Headers& headers) {
  for (const auto& [name, value] : headers) {
    if (name.empty()) throw UpdaterError("invalid HTTP header name");
    for (unsigned char c : name)
      if (!is_token_char(c)) throw UpdaterError("invalid HTTP header name");
    for (unsigned char c : value)
      if ((c < 0x20 && c != '\t') || c == 0x7F) throw UpdaterError("failed to parse header value");
  }
}

bool has_header(const Headers& headers, std::string_view name) {
  for (const auto& [n, v] : headers) {
    if (n.size() != name.size()) continue;
    bool same = true;
    // An ASCII case-insensitive comparison, so "User-Agent" matches "user-agent".
    for (std::size_t i = 0; i < n.size() && same; ++i) same = lower(n[i]) == lower(name[i]);
    if (same) return true;
  }
  return false;
}

}  // namespace corvanite::updater
