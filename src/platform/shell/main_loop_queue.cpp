#include "platform/shell/main_loop_queue.h"

#include <glib.h>

namespace corvanite::platform {

struct MainLoopQueue::Shared {
  std::mutex lock;
  std::deque<std::function<void()>> tasks;
  bool scheduled = false;
  bool closed = false;
};

MainLoopQueue::MainLoopQueue() : shared_(std::make_shared<Shared>()) {}

MainLoopQueue::~MainLoopQueue() { close(); }

void MainLoopQueue::post(std::function<void()> task) {
  bool schedule = false;
  {
    std::lock_guard guard(shared_->lock);
    if (shared_->closed) return;
    shared_->tasks.push_back(std::move(task));
    schedule = !shared_->scheduled;
    shared_->scheduled = true;
  }
  // One pending source at a time, holding its own reference: the queue's order is the run order.
  // Always deferred, also from the main thread, so a task never runs inside the code that posted it.
  if (schedule) {
    GSource* source = g_idle_source_new();
    g_source_set_priority(source, G_PRIORITY_DEFAULT);
    g_source_set_callback(source, &MainLoopQueue::drain, new std::shared_ptr<Shared>(shared_),
                          [](void* p) { delete static_cast<std::shared_ptr<Shared>*>(p); });
    g_source_attach(source, nullptr);
    g_source_unref(source);
  }
}

int MainLoopQueue::drain(void* data) {
  auto& shared = *static_cast<std::shared_ptr<Shared>*>(data);
  for (;;) {
    std::function<void()> task;
    {
      std::lock_guard guard(shared->lock);
      if (shared->tasks.empty() || shared->closed) {
        shared->scheduled = false;
        shared->tasks.clear();
        return G_SOURCE_REMOVE;
      }
      task = std::move(shared->tasks.front());
      shared->tasks.pop_front();
    }
    task();
  }
}

void MainLoopQueue::close() {
  std::deque<std::function<void()>> dropped;
  std::lock_guard guard(shared_->lock);
  shared_->closed = true;
  dropped.swap(shared_->tasks);
}

}  // namespace corvanite::platform
