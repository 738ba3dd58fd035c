#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>

#include "miner/engine/records/miner_records.h"

namespace corvanite {

namespace detail {
struct FoundChannelCore {
  std::mutex mutex;
  std::condition_variable changed;
  std::deque<FoundAddress> queue;
  std::size_t capacity = 1;
  std::size_t senders = 0;
  bool receiver_alive = true;
};
}  // namespace detail

// Workers' end of the found-record channel. Copies are further senders; the receiver learns when
// the last one is gone.
class FoundSender {
 public:
  explicit FoundSender(std::shared_ptr<detail::FoundChannelCore> core);
  FoundSender(const FoundSender& other);
  FoundSender& operator=(const FoundSender& other) = delete;
  FoundSender(FoundSender&& other) noexcept = default;
  FoundSender& operator=(FoundSender&& other) noexcept = delete;
  ~FoundSender();

  // Never waits. Fails only when the receiver is gone or the channel is full; the record is dropped.
  bool try_send(FoundAddress&& record);
  // Gives up this sender before its destruction.
  void release();

 private:
  std::shared_ptr<detail::FoundChannelCore> core_;
};

enum class ReceiveStatus { record, empty, disconnected };

class FoundReceiver {
 public:
  explicit FoundReceiver(std::shared_ptr<detail::FoundChannelCore> core) : core_(std::move(core)) {}
  FoundReceiver(FoundReceiver&&) noexcept = default;
  FoundReceiver& operator=(FoundReceiver&&) noexcept = default;
  FoundReceiver(const FoundReceiver&) = delete;
  FoundReceiver& operator=(const FoundReceiver&) = delete;
  ~FoundReceiver();

  // Takes a waiting record; `disconnected` only once it is empty and every sender is released.
  ReceiveStatus try_receive(FoundAddress& out);
  // Waits for a record; none once it is empty and every sender is released.
  std::optional<FoundAddress> receive();

 private:
  std::shared_ptr<detail::FoundChannelCore> core_;
};

struct FoundChannel {
  FoundSender sender;
  FoundReceiver receiver;
};

FoundChannel make_found_channel(std::size_t capacity);

}  // namespace corvanite
