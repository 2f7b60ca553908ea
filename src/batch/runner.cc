#include "batch/runner.h"

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>

namespace prg2zarvo {

namespace {

// Results the threads may run ahead of the printer: enough to keep every
// thread busy while the printer takes its time, few enough that the results
// held stay small. A result waiting holds its diagnostics and diff, in memory
// up to the spill limit.
constexpr std::size_t kAheadPerThread = 4;
constexpr std::size_t kLeastAhead = 16;

}  // namespace

void RunJobs(const std::vector<SourceFile>& files, const JobContext& context, int jobs,
             const std::function<void(std::size_t index, FileResult result)>& consume) {
  const std::size_t count = files.size();
  if (count == 0) return;
  const std::size_t threads =
      std::min<std::size_t>(jobs < 1 ? 1 : static_cast<std::size_t>(jobs), count);
  const std::size_t ahead = std::max(kAheadPerThread * threads, kLeastAhead);

  std::mutex mutex;
  std::condition_variable result_ready;  // the printer waits on it
  std::condition_variable room_ahead;    // threads wait on it for a file to start
  std::vector<std::optional<FileResult>> ready(count);
  std::size_t next = 0;      // the next file to start
  std::size_t consumed = 0;  // results handed to `consume`

  auto convert = [&] {
    std::unique_lock<std::mutex> lock(mutex);
    for (;;) {
      room_ahead.wait(lock, [&] { return next >= count || next < consumed + ahead; });
      if (next >= count) return;
      const std::size_t i = next++;
      lock.unlock();
      FileResult result = ConvertFile(files[i], context);
      lock.lock();
      ready[i] = std::move(result);
      result_ready.notify_all();
    }
  };

  std::vector<std::thread> threads_started;
  for (std::size_t t = 0; t < threads; ++t) threads_started.emplace_back(convert);
  for (std::size_t i = 0; i < count; ++i) {
    std::optional<FileResult> result;
    {
      std::unique_lock<std::mutex> lock(mutex);
      result_ready.wait(lock, [&] { return ready[i].has_value(); });
      result = std::move(ready[i]);
      ready[i].reset();
      consumed = i + 1;
    }
    room_ahead.notify_all();
    consume(i, std::move(*result));
  }
  for (std::thread& thread : threads_started) thread.join();
}

}  // namespace prg2zarvo
