#include "loopback_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstring>
#include <stdexcept>

namespace corvanite::updater::testing {
namespace {

// Lowercases ASCII letters only, which is enough to compare header names.
std::string lower(std::string s) {
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return s;
}

// Port 0 lets the system pick a free port; getsockname reads the chosen port back into port.
int bound_listener(int& port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  if (fd < 0) throw std::runtime_error("socket failed");
  int one = 1;
  ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  addr.sin_port = 0;
  if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) throw std::runtime_error("bind failed");
  socklen_t len = sizeof addr;
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
  port = ntohs(addr.sin_port);
  return fd;
}

// Unknown codes get the generic text "Status".
const char* reason(int status) {
  switch (status) {
    case 200: return "OK";
    case 204: return "No Content";
    case 302: return "Found";
    case 404: return "Not Found";
    case 500: return "Internal Server Error";
    default: return "Status";
  }
}

// Reads and writes either through TLS or the plain socket.
struct Stream {
  int fd;
  SSL* ssl;
  // Returns bytes read, or 0 or less at end of stream or on error, through SSL_read or recv alike.
  int read(char* buf, int n) { return ssl ? SSL_read(ssl, buf, n) : static_cast<int>(::recv(fd, buf, static_cast<std::size_t>(n), 0)); }
  bool write_all(const std::string& data) {
    std::size_t done = 0;
    while (done < data.size()) {
      const int n = ssl ? SSL_write(ssl, data.data() + done, static_cast<int>(data.size() - done))
                        : static_cast<int>(::send(fd, data.data() + done, data.size() - done, MSG_NOSIGNAL));
      if (n <= 0) return false;
      done += static_cast<std::size_t>(n);
    }
    return true;
  }
};

}  // namespace

// The first header whose name matches, ignoring ASCII case.
std::optional<std::string> RecordedRequest::header(const std::string& name) const {
  for (const auto& [n, v] : headers)
    if (lower(n) == lower(name)) return v;
  return std::nullopt;
}

LoopbackServer::LoopbackServer(const std::string& certificate_chain_file, const std::string& key_file) {
  // A client that gave up (a time-out test) must not end the test program when the answer is written.
  std::signal(SIGPIPE, SIG_IGN);
  // An empty certificate path leaves tls_ null, so the server speaks plain HTTP.
  if (!certificate_chain_file.empty()) {
    SSL_CTX* ctx = SSL_CTX_new(TLS_server_method());
    if (!ctx || SSL_CTX_use_certificate_chain_file(ctx, certificate_chain_file.c_str()) != 1 ||
        SSL_CTX_use_PrivateKey_file(ctx, key_file.c_str(), SSL_FILETYPE_PEM) != 1)
      throw std::runtime_error("the test server could not load its certificate");
    tls_ = ctx;
  }
  listener_ = bound_listener(port_);
  // Backlog of 16 pending connections.
  if (::listen(listener_, 16) != 0) throw std::runtime_error("listen failed");
  thread_ = std::thread([this] { serve(); });
}

LoopbackServer::~LoopbackServer() {
  // serve sees stop_ within one 50 ms poll; the listener is closed only after the join, so serve
  // never polls a closed descriptor.
  stop_ = true;
  if (thread_.joinable()) thread_.join();
  ::close(listener_);
  if (tls_) SSL_CTX_free(static_cast<SSL_CTX*>(tls_));
}

std::string LoopbackServer::origin() const {
  return std::string(tls_ ? "https" : "http") + "://127.0.0.1:" + std::to_string(port_);
}

void LoopbackServer::route(const std::string& path, CannedResponse response) {
  std::lock_guard lock(mutex_);
  routes_[path] = std::move(response);
}

std::vector<RecordedRequest> LoopbackServer::requests() const {
  std::lock_guard lock(mutex_);
  return requests_;
}

std::size_t LoopbackServer::request_count(const std::string& path) const {
  std::lock_guard lock(mutex_);
  std::size_t n = 0;
  for (const auto& r : requests_)
    if (r.target.substr(0, r.target.find('?')) == path) ++n;
  return n;
}

void LoopbackServer::serve() {
  while (!stop_) {
    pollfd p{listener_, POLLIN, 0};
    // The short poll time-out is what lets the loop notice stop_.
    if (::poll(&p, 1, 50) <= 0) continue;
    const int fd = ::accept(listener_, nullptr, nullptr);
    if (fd < 0) continue;
    // A 5-second receive time-out keeps a silent client from blocking serve, and with it the
    // destructor.
    timeval tv{5, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    // Connections are answered one at a time, so a delayed response holds back later clients.
    answer(fd);
    ::close(fd);
  }
}

void LoopbackServer::answer(int fd) {
  SSL* ssl = nullptr;
  if (tls_) {
    ssl = SSL_new(static_cast<SSL_CTX*>(tls_));
    SSL_set_fd(ssl, fd);
    if (SSL_accept(ssl) != 1) {  // e.g. a client that does not trust the certificate
      // Clears OpenSSL's error queue for this thread so the failed handshake leaves nothing behind
      // for later calls.
      ERR_clear_error();
      SSL_free(ssl);
      return;
    }
  }
  Stream stream{fd, ssl};
  std::string head;
  char buf[4096];
  // Reads until the blank line ending the head or 64 KiB; a request body is never read.
  while (head.find("\r\n\r\n") == std::string::npos && head.size() < 65536) {
    const int n = stream.read(buf, sizeof buf);
    if (n <= 0) break;
    head.append(buf, static_cast<std::size_t>(n));
  }
  RecordedRequest request;
  std::size_t line_end = head.find("\r\n");
  const std::string first = head.substr(0, line_end);
  // The method is before the first space and the target between the first and last, e.g. "GET /x?y
  // HTTP/1.1" gives GET and /x?y; a line with one space leaves both empty.
  const std::size_t s1 = first.find(' '), s2 = first.rfind(' ');
  if (s1 != std::string::npos && s2 > s1) {
    request.method = first.substr(0, s1);
    request.target = first.substr(s1 + 1, s2 - s1 - 1);
  }
  while (line_end != std::string::npos) {
    const std::size_t start = line_end + 2;
    line_end = head.find("\r\n", start);
    // The last piece may have no CRLF; an empty line ends the headers.
    const std::string line = head.substr(start, line_end == std::string::npos ? std::string::npos : line_end - start);
    if (line.empty()) break;
    const std::size_t colon = line.find(':');
    if (colon == std::string::npos) continue;
    std::string value = line.substr(colon + 1);
    while (!value.empty() && value.front() == ' ') value.erase(0, 1);
    request.headers.emplace_back(line.substr(0, colon), value);
  }
  CannedResponse response{404, "not here"};
  {
    std::lock_guard lock(mutex_);
    // Recorded before the route lookup, so unrouted requests count too.
    requests_.push_back(request);
    const auto it = routes_.find(request.target.substr(0, request.target.find('?')));
    if (it != routes_.end()) response = it->second;
  }
  // The delay runs outside the lock, so tests can read requests while a slow answer waits.
  if (response.delay_ms > 0) std::this_thread::sleep_for(std::chrono::milliseconds(response.delay_ms));
  std::string out = "HTTP/1.1 " + std::to_string(response.status) + " " + reason(response.status) + "\r\n";
  for (const auto& [n, v] : response.headers) out += n + ": " + v + "\r\n";
  // Leaving out Content-Length lets the body end only at the close; a 204 never gets a length or a
  // body.
  if (response.send_content_length && response.status != 204)
    out += "Content-Length: " + std::to_string(response.body.size()) + "\r\n";
  out += "Connection: close\r\n\r\n";
  if (response.status != 204) out += response.body;
  stream.write_all(out);
  if (ssl) {
    SSL_shutdown(ssl);
    SSL_free(ssl);
  }
}

// Binds and then closes a listener, so the returned port has had nothing listening on it since.
int closed_port() {
  int port = 0;
  const int fd = bound_listener(port);
  ::close(fd);
  return port;
}

}  // namespace corvanite::updater::testing
