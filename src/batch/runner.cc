#include "batch/runner.h"

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>

namespace prg2zarvo {

void RunJobs(const std::vector<SourceFile>& files, const JobContext& context, int jobs,
             const std::function<void(std::size_t index, FileResult result)>& consume) {
  const std::size_t count = files.size();
  std::size_t threads = jobs < 1 ? 1 : static_cast<std::size_t>(jobs);
  if (threads > count) threads = count;
  if (threads <= 1) {
    for (std::size_t i = 0; i < count; ++i) consume(i, ConvertFile(files[i], context));
    return;
  }

  std::vector<std::optional<FileResult>> ready(count);
  std::mutex mutex;
  std::condition_variable done;
  std::atomic<std::size_t> next{0};
  std::vector<std::thread> workers;
  for (std::size_t t = 0; t < threads; ++t) {
    workers.emplace_back([&] {
      for (;;) {
        const std::size_t i = next.fetch_add(1);
        if (i >= count) return;
        FileResult result = ConvertFile(files[i], context);
        std::lock_guard<std::mutex> lock(mutex);
        ready[i] = std::move(result);
        done.notify_all();
      }
    });
  }
  for (std::size_t i = 0; i < count; ++i) {
    std::optional<FileResult> result;
    {
      std::unique_lock<std::mutex> lock(mutex);
      done.wait(lock, [&] { return ready[i].has_value(); });
      result = std::move(ready[i]);
      ready[i].reset();
    }
    consume(i, std::move(*result));
  }
  for (std::thread& worker : workers) worker.join();
}

}  // namespace prg2zarvo
