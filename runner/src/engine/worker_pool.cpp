#include "engine/worker_pool.h"

#include "engine/run_deadline.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <exception>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "engine/fatal.h"
#include "engine/run_deadline.h"
#include "engine/run_test.h"
#include "engine/slow_test_limit.h"
#include "platform/os_thread.h"

namespace runner {
namespace {

using Clock = std::chrono::steady_clock;

bool stops_fail_fast(const RunnerOptions& options, const CompletedTest& test) {
  return options.fail_fast && is_failure(test.outcome.kind);
}

// A worker's current test, for the slow-test notices.
struct Slot {
  bool busy = false;
  bool told_slow = false;
  Clock::time_point slow_at;
  TestEntry entry;
};

// What the workers share with the calling thread. Workers that fail-fast abandons outlive the
// run: they hold this through a shared_ptr, and touch the run's queue and sink only while the
// run is `open`, under `mutex`.
struct Shared {
  Shared(const RunnerOptions& run_options, std::span<const SelectedTest> run_queue,
         EventSink& run_sink, const WorkerSettings& settings, std::size_t workers)
      : options(run_options),
        queue(run_queue),
        sink(&run_sink),
        notice_slow(settings.notice_slow),
        working(workers),
        slots(workers) {}

  // A copy: an abandoned test still reads its options after the caller's have gone.
  const RunnerOptions options;
  const std::span<const SelectedTest> queue;
  EventSink* const sink;
  const bool notice_slow;

  std::mutex mutex;
  // The calling thread waits on it for the end of the run.
  std::condition_variable ended;
  bool open = true;
  bool stopped = false;  // by fail-fast
  std::exception_ptr error;
  std::size_t next = 0;  // the queue's first test not taken yet
  std::size_t working;   // workers not done yet
  std::vector<Slot> slots;

  // Under `mutex`. Nothing reaches the sink after this.
  void close(std::exception_ptr thrown) {
    if (thrown && !error) error = std::move(thrown);
    open = false;
    ended.notify_one();
  }

  // Under `mutex`: `slot` starts test `id`, which the caller then delivers.
  void take(Slot& slot, std::size_t id) {
    slot.entry = queue[id].as_run();
    slot.busy = true;
    slot.told_slow = false;
    if (notice_slow) slot.slow_at = Clock::now() + slow_test_limit();
  }
};

// Locks `mutex`, trying for a moment before sleeping: another worker holds it only to deliver
// one result and one start, and a sleep and a wake-up per test would cost more than the wait.
void lock_soon(std::mutex& mutex) {
  constexpr int TRIES = 2000;
  for (int i = 0; i < TRIES; ++i) {
    if (mutex.try_lock()) return;
    std::this_thread::yield();
  }
  mutex.lock();
}

// One worker's share of the run, from its first test (already taken and delivered) on.
// `own_thread`: the calling thread is a worker of its own, named after each test it runs.
void work(Shared& shared, std::size_t slot_index, std::size_t id, bool own_thread) {
  TestEntry entry;
  {
    std::lock_guard<std::mutex> lock(shared.mutex);
    if (!shared.open) return;
    entry = shared.slots[slot_index].entry;
  }
  for (;;) {
    if (own_thread) set_os_thread_name(entry.name);
    std::optional<CompletedTest> done;
    std::exception_ptr thrown;
    try {
      done = run_test_here(shared.options, id, entry);
    } catch (...) {
      thrown = std::current_exception();
    }
    lock_soon(shared.mutex);
    std::lock_guard<std::mutex> lock(shared.mutex, std::adopt_lock);
    if (!shared.open) return;  // abandoned: the run is over
    Slot& slot = shared.slots[slot_index];
    slot.busy = false;
    if (thrown) return shared.close(std::move(thrown));
    try {
      bool stop = stops_fail_fast(shared.options, *done);
      shared.sink->deliver(TestFinished{std::move(*done)});
      if (stop) {
        shared.stopped = true;
        return shared.close(nullptr);
      }
      // Past the deadline the run is ending: a test started now would only be cut short.
      if (run_time_ran_out()) {
        shared.stopped = true;
        return shared.close(nullptr);
      }
      if (shared.next == shared.queue.size()) {
        if (--shared.working == 0) shared.ended.notify_one();
        return;
      }
      id = shared.next++;
      shared.take(slot, id);
      entry = slot.entry;
      shared.sink->deliver(TestStarted{entry});
    } catch (...) {
      return shared.close(std::current_exception());
    }
  }
}

// A worker thread: it owns its share of the state, and itself, since it may outlive the run.
class Worker final : public ThreadTask {
 public:
  Worker(std::shared_ptr<Shared> shared, std::size_t slot)
      : shared_(std::move(shared)), slot_(slot) {}
  void run() override {
    work(*shared_, slot_, slot_, true);
    delete this;
  }

 private:
  std::shared_ptr<Shared> shared_;
  std::size_t slot_;
};

// Under the mutex: the running tests past their slow-test limit, each told once, in the order
// they started.
void tell_slow(Shared& shared) {
  Clock::time_point now = Clock::now();
  std::vector<Slot*> due;
  for (Slot& slot : shared.slots) {
    if (slot.busy && !slot.told_slow && slot.slow_at <= now) due.push_back(&slot);
  }
  std::sort(due.begin(), due.end(),
            [](const Slot* a, const Slot* b) { return a->slow_at < b->slow_at; });
  for (Slot* slot : due) {
    slot->told_slow = true;
    shared.sink->deliver(TestSlow{slot->entry});
  }
}

// Under the mutex: when the calling thread next has a slow-test notice to give.
std::optional<Clock::time_point> next_slow_notice(const Shared& shared) {
  std::optional<Clock::time_point> when;
  for (const Slot& slot : shared.slots) {
    if (slot.busy && !slot.told_slow && (!when || slot.slow_at < *when)) when = slot.slow_at;
  }
  return when;
}

}  // namespace

bool run_on_workers(const RunnerOptions& options, std::span<const SelectedTest> queue,
                    const WorkerSettings& settings, EventSink& sink) {
  if (queue.empty()) return true;
  const std::size_t count = std::clamp<std::size_t>(settings.thread_count, 1, queue.size());
  auto shared = std::make_shared<Shared>(options, queue, sink, settings, count);
  // Whatever ends this call, workers still running deliver nothing more.
  struct Closer {
    Shared& shared;
    ~Closer() {
      std::lock_guard<std::mutex> lock(shared.mutex);
      shared.open = false;
    }
  } closer{*shared};

  // The first tests start together, before any of them runs.
  {
    std::lock_guard<std::mutex> lock(shared->mutex);
    for (std::size_t i = 0; i < count; ++i) {
      shared->take(shared->slots[i], i);
      sink.deliver(TestStarted{shared->slots[i].entry});
    }
    shared->next = count;
  }
  std::vector<OsThread> threads;
  std::vector<std::size_t> refused;  // slots the system gave no thread
  for (std::size_t i = 0; i < count; ++i) {
    auto* worker = new Worker(shared, i);
    SpawnError error = SpawnError::none;
    std::string error_text;
    OsThread thread = start_os_thread(*worker, settings.stack_size, error, error_text);
    if (thread) {
      threads.push_back(std::move(thread));
      continue;
    }
    delete worker;
    if (error == SpawnError::would_block) {
      refused.push_back(i);
      continue;
    }
    {
      std::lock_guard<std::mutex> lock(shared->mutex);
      shared->open = false;
    }
    fatal("failed to spawn thread to run test: " + error_text);
  }
  for (std::size_t slot : refused) work(*shared, slot, slot, false);

  std::unique_lock<std::mutex> lock(shared->mutex);
  while (shared->open && shared->working != 0) {
    std::optional<Clock::time_point> notice;
    if (shared->notice_slow) notice = next_slow_notice(*shared);
    if (!notice) {
      shared->ended.wait(lock);
    } else if (shared->ended.wait_until(lock, *notice) == std::cv_status::timeout) {
      tell_slow(*shared);
    }
  }
  const bool finished = shared->open;
  shared->open = false;
  std::exception_ptr error = shared->error;
  const bool stopped = shared->stopped;
  lock.unlock();
  // Every worker is done when the run finished; otherwise those still running are abandoned,
  // and their threads detach as they go out of scope.
  if (finished) {
    for (OsThread& thread : threads) thread.join();
  }
  if (error) std::rethrow_exception(error);
  return !stopped;
}

}  // namespace runner
