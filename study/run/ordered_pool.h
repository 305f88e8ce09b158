// Work items run on several threads, their results handed on in item order
// from the calling thread. A result waits for its turn in a bounded window:
// a thread that runs ahead of the oldest unfinished item by the window's
// size waits, so memory does not grow with the number of items.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <functional>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

namespace study {

template <class Result>
class OrderedPool {
 public:
  using Work = std::function<Result(std::int64_t index)>;
  using Consume = std::function<void(std::int64_t index, Result&& result)>;

  OrderedPool(int jobs, std::size_t window) : jobs_(jobs < 1 ? 1 : jobs), slots_(window < 1 ? 1 : window) {}

  // Runs work(0) ... work(count - 1) and hands each result to consume() in
  // that order. `stopped` is asked between items (and at least every
  // `tick`, when `idle` is called too): once it says true, no item starts and
  // run() returns false. An exception of work() or consume() ends the run and
  // is thrown again here.
  bool run(std::int64_t count, const Work& work, const Consume& consume,
           const std::function<bool()>& stopped, const std::function<void()>& idle = {},
           std::chrono::milliseconds tick = std::chrono::milliseconds(100)) {
    count_ = count;
    next_ = consumed_ = 0;
    quit_ = false;
    failure_ = nullptr;
    for (auto& s : slots_) s.reset();
    std::vector<std::thread> threads;
    try {
      for (int t = 0; t < jobs_; ++t) threads.emplace_back([&] { worker(work, stopped); });
    } catch (const std::system_error& e) {
      // The system gives no more threads: those started end, and the run is
      // an error that says so.
      {
        std::lock_guard lock(mutex_);
        quit_ = true;
      }
      room_.notify_all();
      for (std::thread& t : threads) t.join();
      throw std::runtime_error("cannot start " + std::to_string(jobs_) + " threads: " + e.what());
    }
    bool complete = true;
    try {
      complete = consume_all(consume, stopped, idle, tick);
    } catch (...) {
      fail(std::current_exception());
    }
    {
      std::lock_guard lock(mutex_);
      quit_ = true;
    }
    room_.notify_all();
    for (std::thread& t : threads) t.join();
    if (failure_) std::rethrow_exception(failure_);
    return complete;
  }

 private:
  void fail(std::exception_ptr e) {
    {
      std::lock_guard lock(mutex_);
      if (!failure_) failure_ = e;
      quit_ = true;
    }
    room_.notify_all();
    ready_.notify_all();
  }

  void worker(const Work& work, const std::function<bool()>& stopped) {
    const std::int64_t window = static_cast<std::int64_t>(slots_.size());
    for (;;) {
      std::int64_t i;
      {
        // An item is taken only when it fits the window, so that any one
        // waiting thread can take the item the window's move lets in.
        std::unique_lock lock(mutex_);
        while (!quit_ && next_ < count_ && !(next_ < consumed_ + window)) {
          ++room_waiters_;
          room_.wait(lock);
          --room_waiters_;
        }
        if (quit_ || next_ >= count_) return;
        i = next_++;
      }
      if (stopped()) return;  // the consumer notices it too
      bool wanted = false;
      try {
        Result r = work(i);
        std::lock_guard lock(mutex_);
        slots_[static_cast<std::size_t>(i % window)] = std::move(r);
        // Only the result the consumer waits for wakes it.
        wanted = consumer_waits_ && i == consumed_;
      } catch (...) {
        fail(std::current_exception());
        return;
      }
      if (wanted) ready_.notify_one();
    }
  }

  bool consume_all(const Consume& consume, const std::function<bool()>& stopped,
                   const std::function<void()>& idle, std::chrono::milliseconds tick) {
    const std::size_t window = slots_.size();
    for (std::int64_t c = 0; c < count_; ++c) {
      std::optional<Result> r;
      int waiters = 0;
      {
        std::unique_lock lock(mutex_);
        std::optional<Result>& slot = slots_[static_cast<std::size_t>(c) % window];
        while (!slot && !failure_) {
          if (stopped()) return false;
          consumer_waits_ = true;
          const std::cv_status waited = ready_.wait_for(lock, tick);
          consumer_waits_ = false;
          if (waited == std::cv_status::timeout && idle) {
            lock.unlock();
            idle();
            lock.lock();
          }
        }
        if (failure_) return false;
        r = std::move(slot);
        slot.reset();
        ++consumed_;
        waiters = room_waiters_;
      }
      if (waiters > 0) room_.notify_one();
      if (stopped()) return false;
      consume(c, std::move(*r));
    }
    return true;
  }

  int jobs_;
  std::vector<std::optional<Result>> slots_;
  std::mutex mutex_;
  std::condition_variable room_, ready_;
  std::int64_t count_ = 0, next_ = 0, consumed_ = 0;
  bool quit_ = false;
  bool consumer_waits_ = false;  // for the slot of item consumed_
  int room_waiters_ = 0;         // workers waiting for the window to move
  std::exception_ptr failure_;
};

}  // namespace study
