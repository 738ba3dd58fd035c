/*
 * Performs updater HTTP GET requests and URL checks through libcurl. http_get sets up one easy
 * handle from the request and the transport policy. It then streams each piece of a 2xx body into
 * the caller's sink through on_body, and returns the final status and length. on_body and http_get
 * share a Transfer record, which carries the response head, the refusal flag and any exception the
 * sink threw. Every failure of a request or a parse becomes an UpdaterError.
 */
#include "platform/updater/updater_http.h"

#include <curl/curl.h>

#include <exception>
#include <memory>
#include <mutex>

#include "platform/updater/updater_error.h"

namespace corvanite::updater {
namespace {

void global_init() {
  static std::once_flag once;
  // curl_global_init must run once before any handle is used. call_once makes concurrent first
  // requests wait for that single call.
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

struct Transfer {
  CURL* curl = nullptr;
  const BodySink* sink = nullptr;
  HttpHead head;
  bool head_read = false;
  bool refused = false;  // not a 2xx status: the body is not wanted
  // An exception cannot cross libcurl's C callback, so it is held here and rethrown after
  // curl_easy_perform returns.
  std::exception_ptr failure;
};

void read_head(Transfer& t) {
  // Runs once per transfer, on the first body piece. http_get clears the flag at the end to read
  // the head again.
  if (t.head_read) return;
  t.head_read = true;
  curl_easy_getinfo(t.curl, CURLINFO_RESPONSE_CODE, &t.head.status);
  curl_off_t length = -1;
  if (curl_easy_getinfo(t.curl, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length) == CURLE_OK && length >= 0)
    t.head.content_length = static_cast<std::uint64_t>(length);
}

std::size_t on_body(char* data, std::size_t size, std::size_t count, void* user) {
  auto& t = *static_cast<Transfer*>(user);
  const std::size_t length = size * count;
  read_head(t);
  if (t.head.status < 200 || t.head.status > 299) {
    t.refused = true;
    // Returning fewer bytes than were given makes libcurl abort with a write error. http_get does
    // not turn that error into an exception once refused is set, so the caller gets the non-2xx
    // status instead.
    return 0;
  }
  try {
    (*t.sink)(t.head, std::string_view(data, length));
  } catch (...) {
    t.failure = std::current_exception();
    return 0;
  }
  return length;
}

struct CurlDeleter {
  void operator()(CURL* c) const { curl_easy_cleanup(c); }
};
struct ListDeleter {
  void operator()(curl_slist* l) const { curl_slist_free_all(l); }
};

}  // namespace

HttpHead http_get(const HttpRequest& request, const TransportPolicy& policy, const BodySink& sink) {
  global_init();
  std::unique_ptr<CURL, CurlDeleter> curl(curl_easy_init());
  if (!curl) throw UpdaterError("could not start an HTTP request");
  CURL* c = curl.get();

  std::unique_ptr<curl_slist, ListDeleter> list;
  for (const auto& [name, value] : request.headers) {
    // "Name;" sends an empty value; "Name:" would remove the header instead.
    const std::string line = value.empty() ? name + ";" : name + ": " + value;
    // curl_slist_append returns the head of a list that still holds the earlier entries. Releasing
    // before the reset keeps them from being freed. On failure the old list stays owned and is
    // freed as usual.
    curl_slist* next = curl_slist_append(list.get(), line.c_str());
    if (!next) throw UpdaterError("could not start an HTTP request");
    list.release();
    list.reset(next);
  }

  char error_text[CURL_ERROR_SIZE] = {};
  Transfer t;
  t.curl = c;
  t.sink = &sink;
  const char* protocols = policy.allow_insecure_transport ? "http,https" : "https";
  curl_easy_setopt(c, CURLOPT_URL, request.url.c_str());
  curl_easy_setopt(c, CURLOPT_HTTPGET, 1L);
  // The same protocol set limits redirects, so a redirect cannot move an https-only request to
  // http.
  curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, protocols);
  curl_easy_setopt(c, CURLOPT_REDIR_PROTOCOLS_STR, protocols);
  curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(c, CURLOPT_MAXREDIRS, 10L);
  // libcurl then uses no signals for its timeouts, which matters when requests run on other
  // threads.
  curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(c, CURLOPT_ERRORBUFFER, error_text);
  curl_easy_setopt(c, CURLOPT_USERAGENT, policy.user_agent.c_str());
  curl_easy_setopt(c, CURLOPT_HTTPHEADER, list.get());
  curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, &on_body);
  curl_easy_setopt(c, CURLOPT_WRITEDATA, &t);
  curl_easy_setopt(c, CURLOPT_SSL_VERIFYPEER, policy.accept_invalid_certs ? 0L : 1L);
  // A value of 2 makes libcurl check that the certificate matches the host name. 0 skips that
  // check.
  curl_easy_setopt(c, CURLOPT_SSL_VERIFYHOST, policy.accept_invalid_hostnames ? 0L : 2L);
  if (!policy.ca_file.empty()) curl_easy_setopt(c, CURLOPT_CAINFO, policy.ca_file.c_str());
  if (request.timeout) curl_easy_setopt(c, CURLOPT_TIMEOUT_MS, static_cast<long>(request.timeout->count()));
  if (request.proxy) curl_easy_setopt(c, CURLOPT_PROXY, request.proxy->c_str());

  const CURLcode code = curl_easy_perform(c);
  if (t.failure) std::rethrow_exception(t.failure);
  if (code != CURLE_OK && !t.refused)
    throw UpdaterError(error_text[0] ? std::string(error_text) : std::string(curl_easy_strerror(code)));
  // Read again after the transfer, so the status and length describe the final response, and are
  // filled even when no body arrived, as with a 204.
  t.head_read = false;
  read_head(t);
  return t.head;
}

void check_url(std::string_view url) {
  global_init();
  CURLU* u = curl_url();
  if (!u) throw UpdaterError("could not parse a URL");
  const std::string text(url);
  // The handle is released right after parsing; only the result code is kept for the message.
  const CURLUcode code = curl_url_set(u, CURLUPART_URL, text.c_str(), 0);
  curl_url_cleanup(u);
  if (code != CURLUE_OK) throw UpdaterError(std::string(curl_url_strerror(code)) + ": " + text);
}

std::string status_text(long status) {
  const char* reason = nullptr;
  switch (status) {
    case 200: reason = "OK"; break;
    case 204: reason = "No Content"; break;
    case 301: reason = "Moved Permanently"; break;
    case 302: reason = "Found"; break;
    case 304: reason = "Not Modified"; break;
    case 400: reason = "Bad Request"; break;
    case 401: reason = "Unauthorized"; break;
    case 403: reason = "Forbidden"; break;
    case 404: reason = "Not Found"; break;
    case 408: reason = "Request Timeout"; break;
    case 410: reason = "Gone"; break;
    case 429: reason = "Too Many Requests"; break;
    case 500: reason = "Internal Server Error"; break;
    case 502: reason = "Bad Gateway"; break;
    case 503: reason = "Service Unavailable"; break;
    case 504: reason = "Gateway Timeout"; break;
    default: break;
  }
  // A listed code gets its reason phrase, as in "404 Not Found". Any other code, such as 418,
  // gives only the number.
  return reason ? std::to_string(status) + " " + reason : std::to_string(status);
}

}  // namespace corvanite::updater
