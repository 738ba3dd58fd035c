/*
 * A bounded multi-producer, single-consumer queue of FoundAddress records, kept in one shared core
 * guarded by a single mutex. Each sender adds itself to `senders` when constructed or copied and
 * removes itself on release or destruction. Destroying the receiver makes later sends fail. Every
 * send and release notifies the condition variable, so a blocked receive can return a record or
 * end.
 */
#include "miner/engine/search/found_channel.h"

namespace corvanite {

// core must be non-null, because it is dereferenced at once.
FoundSender::FoundSender(std::shared_ptr<detail::FoundChannelCore> core) : core_(std::move(core)) {
  std::lock_guard lock(core_->mutex);
  ++core_->senders;
}

FoundSender::FoundSender(const FoundSender& other) : core_(other.core_) {
  // A moved-from sender has a null core and is not counted.
  if (!core_) return;
  std::lock_guard lock(core_->mutex);
  ++core_->senders;
}

FoundSender::~FoundSender() { release(); }

void FoundSender::release() {
  if (!core_) return;
  {
    std::lock_guard lock(core_->mutex);
    --core_->senders;
  }
  // Notifying lets a waiting receive notice that senders may have reached zero.
  core_->changed.notify_all();
  core_.reset();
}

bool FoundSender::try_send(FoundAddress&& record) {
  if (!core_) return false;
  {
    std::lock_guard lock(core_->mutex);
    // When the queue is full the record is not queued; the caller gets false and keeps nothing.
    if (!core_->receiver_alive || core_->queue.size() >= core_->capacity) return false;
    core_->queue.push_back(std::move(record));
  }
  core_->changed.notify_all();
  return true;
}

FoundReceiver::~FoundReceiver() {
  if (!core_) return;
  std::lock_guard lock(core_->mutex);
  core_->receiver_alive = false;
  // Queued records are discarded together with the receiver.
  core_->queue.clear();
}

ReceiveStatus FoundReceiver::try_receive(FoundAddress& out) {
  std::lock_guard lock(core_->mutex);
  if (!core_->queue.empty()) {
    out = std::move(core_->queue.front());
    core_->queue.pop_front();
    return ReceiveStatus::record;
  }
  return core_->senders == 0 ? ReceiveStatus::disconnected : ReceiveStatus::empty;
}

std::optional<FoundAddress> FoundReceiver::receive() {
  std::unique_lock lock(core_->mutex);
  core_->changed.wait(lock, [&] { return !core_->queue.empty() || core_->senders == 0; });
  if (core_->queue.empty()) return std::nullopt;
  std::optional<FoundAddress> record(std::move(core_->queue.front()));
  core_->queue.pop_front();
  return record;
}

FoundChannel make_found_channel(std::size_t capacity) {
  auto core = std::make_shared<detail::FoundChannelCore>();
  // A capacity of 0 becomes 1, so at least one record can be queued.
  core->capacity = capacity == 0 ? 1 : capacity;
  return FoundChannel{FoundSender(core), FoundReceiver(core)};
}

}  // namespace corvanite
