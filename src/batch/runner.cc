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
constexpr std::chrono::milliseconds kWaitingInterval(100);

// The threads of one RunJobs: converting threads take the files in order,
// one committing thread puts their outputs in place, and the calling thread
// hands the results on. Everything they share is guarded by `mutex_`.
class JobRunner {
 public:
  JobRunner(const std::vector<SourceFile>& files, const JobContext& context, int jobs,
            const std::function<void(std::size_t index, FileResult result)>& consume,
            const std::function<void()>& waiting)
      : files_(files),
        context_(context),
        consume_(consume),
        waiting_(waiting),
        threads_(
            std::min<std::size_t>(jobs < 1 ? 1 : static_cast<std::size_t>(jobs), files.size())),
        ahead_(std::min(std::max(kAheadPerThread * threads_, kLeastAhead),
                        std::max(kMostAhead, threads_))),
        ready_(files.size()),
        completed_(files.size()),
        converting_(threads_) {}

  std::vector<std::string> Run() {
    if (files_.empty()) return {};
    std::vector<std::thread> converting;
    for (std::size_t t = 0; t < threads_; ++t) converting.emplace_back([this] { Convert(); });
    std::thread committing([this] { Commit(); });
    HandOnResults();
    for (std::thread& thread : converting) thread.join();
    committing.join();
    return SyncDirectories();
  }

 private:
  // A converting thread: converts the next file while it is not too far
  // ahead of the one handed on.
  void Convert() {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
      room_ahead_.wait(lock, [&] { return next_ >= files_.size() || next_ < consumed_ + ahead_; });
      if (next_ >= files_.size()) break;
      const std::size_t i = next_++;
      lock.unlock();
      FileResult result = ConvertFile(files_[i], context_);
      lock.lock();
      if (result.pending_output) {
        completed_[i] = std::move(result);
        commit_queue_.push_back(i);
        to_commit_.notify_one();
      } else {
        ready_[i] = std::move(result);
        result_ready_.notify_all();
      }
    }
    if (--converting_ == 0) to_commit_.notify_one();
  }

  // The committing thread: puts in place, a batch at a time, every output
  // completed while the batch before was flushed, so that the flushes keep
  // pace with the converting threads.
  void Commit() {
    std::unique_lock<std::mutex> lock(mutex_);
    std::vector<std::size_t> batch;
    std::vector<FileResult> results;
    std::vector<FileResult*> pointers;
    for (;;) {
      to_commit_.wait(lock, [&] { return !commit_queue_.empty() || converting_ == 0; });
      if (commit_queue_.empty()) return;
      // A flush costs the file system a commit of its journal, which holds up
      // the threads' writes: outputs are gathered for a while first, up to
      // half the results the threads may run ahead.
      to_commit_.wait_for(lock, kGatherTime,
                          [&] { return commit_queue_.size() >= ahead_ / 2 || converting_ == 0; });
      batch.swap(commit_queue_);
      commit_queue_.clear();
      results.clear();
      for (std::size_t i : batch) {
        results.push_back(std::move(*completed_[i]));
        completed_[i].reset();
      }
      lock.unlock();
      pointers.clear();
      for (FileResult& result : results) pointers.push_back(&result);
      for (std::string& directory : CommitOutputs(pointers)) {
        renamed_into_.insert(std::move(directory));
      }
      lock.lock();
      for (std::size_t k = 0; k < batch.size(); ++k) ready_[batch[k]] = std::move(results[k]);
      batch.clear();
      result_ready_.notify_all();
    }
  }

  // The calling thread: hands each result to `consume_` in the order of the
  // files, as soon as it is ready.
  void HandOnResults() {
    for (std::size_t i = 0; i < files_.size(); ++i) {
      std::optional<FileResult> result;
      {
        std::unique_lock<std::mutex> lock(mutex_);
        const auto is_ready = [&] { return ready_[i].has_value(); };
        if (waiting_) {
          while (!result_ready_.wait_for(lock, kWaitingInterval, is_ready)) {
            lock.unlock();
            waiting_();
            lock.lock();
          }
        } else {
          result_ready_.wait(lock, is_ready);
        }
        result = std::move(ready_[i]);
        ready_[i].reset();
        consumed_ = i + 1;
      }
      room_ahead_.notify_all();
      consume_(i, std::move(*result));
    }
  }

  // The renames are on disk only once their directories are. Call after the
  // threads ended.
  std::vector<std::string> SyncDirectories() const {
    if (renamed_into_.empty()) return {};
    const std::vector<std::string> directories(renamed_into_.begin(), renamed_into_.end());
    const SystemError error = SyncFileSystems(directories);
    if (!error) return {};
    return {
        FormatFileError(directories.front().empty() ? "." : directories.front(), ErrorText(error))};
  }

  const std::vector<SourceFile>& files_;
  const JobContext& context_;
  const std::function<void(std::size_t index, FileResult result)>& consume_;
  const std::function<void()>& waiting_;
  const std::size_t threads_;
  const std::size_t ahead_;

  std::mutex mutex_;
  std::condition_variable result_ready_;  // the calling thread waits on it
  std::condition_variable room_ahead_;    // converting threads wait on it for a file to start
  std::condition_variable to_commit_;     // the committing thread waits on it
  std::vector<std::optional<FileResult>> ready_;
  std::vector<std::optional<FileResult>> completed_;  // outputs not yet in place
  std::vector<std::size_t> commit_queue_;
  std::size_t next_ = 0;      // the next file to start
  std::size_t consumed_ = 0;  // results handed to `consume_`
  std::size_t converting_;    // converting threads not yet ended
  // Only the committing thread touches it until the threads ended.
  std::set<std::string> renamed_into_;
};

}  // namespace

std::vector<std::string> RunJobs(
    const std::vector<SourceFile>& files, const JobContext& context, int jobs,
    const std::function<void(std::size_t index, FileResult result)>& consume,
    const std::function<void()>& waiting) {
  return JobRunner(files, context, jobs, consume, waiting).Run();
}

}  // namespace prg2zarvo
