#pragma once

// A small HTTP/1.1 server on 127.0.0.1 for the updater's tests, with TLS from a certificate the
// test made. One connection at a time; every answer closes its connection.

#include <atomic>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace corvanite::updater::testing {

struct CannedResponse {
  CannedResponse() = default;
  CannedResponse(int status_, std::string body_, bool send_content_length_ = true, int delay_ms_ = 0)
      : status(status_), body(std::move(body_)), send_content_length(send_content_length_), delay_ms(delay_ms_) {}

  int status = 200;
  std::string body;
  std::vector<std::pair<std::string, std::string>> headers;
  bool send_content_length = true;  // false: the body ends when the connection closes
  int delay_ms = 0;                 // before answering, to run into a client's time-out
};

struct RecordedRequest {
  std::string method;
  std::string target;  // path and query as sent
  std::vector<std::pair<std::string, std::string>> headers;
  std::optional<std::string> header(const std::string& name) const;  // case-insensitive
};

class LoopbackServer {
 public:
  // Plain HTTP without a certificate.
  LoopbackServer(const std::string& certificate_chain_file = {}, const std::string& key_file = {});
  ~LoopbackServer();
  LoopbackServer(const LoopbackServer&) = delete;
  LoopbackServer& operator=(const LoopbackServer&) = delete;

  // "https://127.0.0.1:PORT" (or http).
  std::string origin() const;
  // Answers requests for `path` (the target without its query); anything else gets 404.
  void route(const std::string& path, CannedResponse response);
  std::vector<RecordedRequest> requests() const;
  std::size_t request_count(const std::string& path) const;

 private:
  void serve();
  void answer(int socket);

  int listener_ = -1;
  int port_ = 0;
  void* tls_ = nullptr;  // SSL_CTX
  std::atomic<bool> stop_{false};
  mutable std::mutex mutex_;
  std::map<std::string, CannedResponse> routes_;
  std::vector<RecordedRequest> requests_;
  std::thread thread_;
};

// A loopback port on which nothing listens.
int closed_port();

}  // namespace corvanite::updater::testing
