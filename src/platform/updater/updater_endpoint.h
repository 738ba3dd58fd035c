#pragma once

// The endpoint template's placeholders, the platform keys a manifest is searched for, and the
// argument headers every updater request carries.

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace corvanite::updater {

using Headers = std::vector<std::pair<std::string, std::string>>;

struct EndpointValues {
  std::string current_version;  // the running version, not yet encoded
  std::string target;           // the check's target, else the operating system name
  std::string arch;
  std::optional<std::string> installer;  // "nsis", "msi", ...; unknown when absent
};

// Control characters, non-ASCII bytes and "+" become %XX: a build part must survive a query string.
std::string percent_encode_version(std::string_view version);

// Replaces "%7B%7Bname%7D%7D" first, then "{{name}}", for each placeholder.
std::string expand_endpoint(std::string_view url_template, const EndpointValues& values);

// The scheme of a URL, lower-cased; empty when the text does not start with one.
std::string url_scheme(std::string_view url);

// Without a target: os-arch-installer (when known), then os-arch. With one: only it.
std::vector<std::string> platform_keys(std::string_view os, std::string_view arch,
                                       const std::optional<std::string>& installer,
                                       const std::optional<std::string>& target);

// Throws "invalid HTTP header name" or "failed to parse header value".
void validate_headers(const Headers& headers);

bool has_header(const Headers& headers, std::string_view name);

}  // namespace corvanite::updater
