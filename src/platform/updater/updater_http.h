#pragma once

// One GET through libcurl, its body handed over chunk by chunk as it arrives.

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "platform/updater/updater_endpoint.h"

namespace corvanite::updater {

// What every request of one updater shares.
struct TransportPolicy {
  bool allow_insecure_transport = false;  // plain http besides https, also on redirects
  bool accept_invalid_certs = false;
  bool accept_invalid_hostnames = false;
  std::string ca_file;  // replaces the system's trusted roots when set
  std::string user_agent;
};

struct HttpRequest {
  std::string url;
  Headers headers;
  std::optional<std::chrono::milliseconds> timeout;
  std::optional<std::string> proxy;
};

struct HttpHead {
  long status = 0;
  std::optional<std::uint64_t> content_length;
};

// Called for each chunk of a 2xx body; the body of any other status is not read.
using BodySink = std::function<void(const HttpHead& head, std::string_view chunk)>;

// Answers the final status once the body has ended. Throws UpdaterError with the transport's
// message when the request fails, and passes on whatever the sink throws.
HttpHead http_get(const HttpRequest& request, const TransportPolicy& policy, const BodySink& sink);

// A URL the transport accepts, or UpdaterError with the parser's message.
void check_url(std::string_view url);

// "404 Not Found": the status and its reason phrase where one is known.
std::string status_text(long status);

}  // namespace corvanite::updater
