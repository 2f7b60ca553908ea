#include "batch/runner.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <set>
#include <thread>

#include "batch/file_error.h"
#include "platform/system_error.h"
#include "platform/temporary_file.h"

namespace prg2zarvo {

namespace {

// Results the threads may run ahead of the printer: enough to keep every
// thread busy while a flush of completed outputs is under way (the printer
// waits for it), few enough that the results held stay small. A result waiting
// holds its diagnostics and diff, in memory up to the spill limit.
constexpr std::size_t kAheadPerThread = 16;
constexpr std::size_t kLeastAhead = 32;
constexpr std::size_t kMostAhead = 256;
constexpr std::chrono::milliseconds kGatherTime(20);

}  // namespace

std::vector<std::string> RunJobs(
    const std::vector<SourceFile>& files, const JobContext& context, int jobs,
    const std::function<void(std::size_t index, FileResult result)>& consume) {
  const std::size_t count = files.size();
  if (count == 0) return {};
  const std::size_t threads =
      std::min<std::size_t>(jobs < 1 ? 1 : static_cast<std::size_t>(jobs), count);
  const std::size_t ahead =
      std::min(std::max(kAheadPerThread * threads, kLeastAhead), std::max(kMostAhead, threads));

  std::mutex mutex;
  std::condition_variable result_ready;  // the printer waits on it
  std::condition_variable room_ahead;    // threads wait on it for a file to start
  std::condition_variable to_commit;     // the committing thread waits on it
  std::vector<std::optional<FileResult>> ready(count);
  std::vector<std::optional<FileResult>> completed(count);  // outputs not yet in place
  std::vector<std::size_t> commit_queue;
  std::size_t next = 0;      // the next file to start
  std::size_t consumed = 0;  // results handed to `consume`
  std::size_t converting = threads;

  auto convert = [&] {
    std::unique_lock<std::mutex> lock(mutex);
    for (;;) {
      room_ahead.wait(lock, [&] { return next >= count || next < consumed + ahead; });
      if (next >= count) break;
      const std::size_t i = next++;
      lock.unlock();
      FileResult result = ConvertFile(files[i], context);
      lock.lock();
      if (result.pending_output) {
        completed[i] = std::move(result);
        commit_queue.push_back(i);
        to_commit.notify_one();
      } else {
        ready[i] = std::move(result);
        result_ready.notify_all();
      }
    }
    if (--converting == 0) to_commit.notify_one();
  };

  // Puts in place, a batch at a time, every output completed while the
  // batch before was flushed, so that the flushes keep pace with the threads.
  std::set<std::string> directories;
  auto commit = [&] {
    std::unique_lock<std::mutex> lock(mutex);
    std::vector<std::size_t> batch;
    std::vector<FileResult> results;
    std::vector<FileResult*> pointers;
    for (;;) {
      to_commit.wait(lock, [&] { return !commit_queue.empty() || converting == 0; });
      if (commit_queue.empty()) return;
      // A flush costs the file system a commit of its journal, which holds up
      // the threads' writes: outputs are gathered for a while first, up to
      // half the results the threads may run ahead.
      to_commit.wait_for(lock, kGatherTime,
                         [&] { return commit_queue.size() >= ahead / 2 || converting == 0; });
      batch.swap(commit_queue);
      commit_queue.clear();
      results.clear();
      for (std::size_t i : batch) {
        results.push_back(std::move(*completed[i]));
        completed[i].reset();
      }
      lock.unlock();
      pointers.clear();
      for (FileResult& result : results) pointers.push_back(&result);
      for (std::string& directory : CommitOutputs(pointers)) {
        directories.insert(std::move(directory));
      }
      lock.lock();
      for (std::size_t k = 0; k < batch.size(); ++k) ready[batch[k]] = std::move(results[k]);
      batch.clear();
      result_ready.notify_all();
    }
  };

  std::vector<std::thread> threads_started;
  for (std::size_t t = 0; t < threads; ++t) threads_started.emplace_back(convert);
  std::thread committing(commit);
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
  committing.join();

  // The renames are on disk only once their directories are.
  if (directories.empty()) return {};
  const std::vector<std::string> renamed_into(directories.begin(), directories.end());
  const SystemError error = SyncFileSystems(renamed_into);
  if (!error) return {};
  return {
      FormatFileError(renamed_into.front().empty() ? "." : renamed_into.front(), ErrorText(error))};
}

}  // namespace prg2zarvo
