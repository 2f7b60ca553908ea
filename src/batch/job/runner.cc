#include "batch/job/runner.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <exception>
#include <memory>
#include <mutex>
#include <new>
#include <optional>
#include <set>
#include <system_error>
#include <thread>

#include "batch/core/file_error.h"
#include "platform/paths.h"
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

// Converts one file; a conversion that ran out of memory is a failed file,
// and the run goes on with the next.
FileResult ConvertOrFail(const SourceFile& file, const JobContext& context) {
  try {
    return ConvertFile(file, context);
  } catch (const std::bad_alloc&) {
    FileResult result;
    result.path = file.path;
    result.output_path = file.output_path;
    result.output_directory = file.output_directory;
    result.errors.push_back(
        FormatFileError(file.path, ErrorText(SystemError(ErrorKind::kOutOfMemory))));
    return result;
  }
}

// The threads of one RunJobs: converting threads take the files in order,
// one committing thread puts their outputs in place, and the calling thread
// hands the results on. Everything they share is guarded by `mutex_`. Where
// the committing thread cannot be started, each converting thread puts its
// own outputs in place; where no converting thread can, the calling thread
// converts every file itself.
class JobRunner {
 public:
  JobRunner(SourceFileRange files, const JobContext& context, OutputStates& states, int jobs,
            const std::function<void(std::size_t index, FileResult result)>& consume,
            const std::function<void()>& waiting)
      : files_(files),
        context_(context),
        states_(states),
        consume_(consume),
        waiting_(waiting),
        threads_(
            std::min<std::size_t>(jobs < 1 ? 1 : static_cast<std::size_t>(jobs), files.size())),
        ahead_(std::min(std::max(kAheadPerThread * threads_, kLeastAhead),
                        std::max(kMostAhead, threads_))),
        ready_(files.size()),
        completed_(files.size()) {}

  std::vector<std::string> Run() {
    if (files_.empty()) return {};
    std::thread committing;
    try {
      committing = std::thread([this] { Commit(); });
    } catch (const std::system_error&) {
      commit_inline_ = true;
    }
    std::vector<std::thread> converting;
    for (std::size_t t = 0; t < threads_; ++t) {
      {
        std::lock_guard<std::mutex> lock(mutex_);
        ++converting_;
      }
      try {
        converting.emplace_back([this] { Convert(); });
      } catch (const std::system_error&) {
        std::lock_guard<std::mutex> lock(mutex_);
        --converting_;
        break;
      }
    }
    {
      std::lock_guard<std::mutex> lock(mutex_);
      // The threads that run count from here on; the start no longer does.
      --converting_;
      convert_inline_ = converting.empty();
    }
    to_commit_.notify_one();
    std::exception_ptr failure;
    try {
      HandOnResults();
    } catch (...) {
      // What the results are handed to failed (no memory left to print
      // them): no more files are started, and the threads end.
      failure = std::current_exception();
      std::lock_guard<std::mutex> lock(mutex_);
      next_ = files_.size();
      room_ahead_.notify_all();
    }
    for (std::thread& thread : converting) thread.join();
    if (committing.joinable()) committing.join();
    if (failure) std::rethrow_exception(failure);
    return SyncDirectories();
  }

 private:
  // Puts `result`'s output in place (for a result without one, records the
  // output it found up to date) and returns it ready to hand on.
  FileResult PutInPlace(FileResult result) {
    if (HasPendingFiles(result)) {
      FileResult* pointer = &result;
      const std::vector<RootedPath> renamed = CommitOutputs({pointer}, states_, disk_);
      std::lock_guard<std::mutex> lock(mutex_);
      renamed_into_.insert(renamed.begin(), renamed.end());
    } else {
      Record(result);
    }
    return result;
  }

  void Record(const FileResult& result) {
    if (result.record && !result.output_path.empty() && !context_.options->dry_run &&
        result.status != FileStatus::kFailed) {
      states_.Record(result.output_directory, NameOf(result.output_path), *result.record);
    }
  }

  // A converting thread: converts the next file while it is not too far
  // ahead of the one handed on.
  void Convert() {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
      room_ahead_.wait(lock, [&] { return next_ >= files_.size() || next_ < consumed_ + ahead_; });
      if (next_ >= files_.size()) break;
      const std::size_t i = next_++;
      lock.unlock();
      FileResult result = ConvertOrFail(files_[i], context_);
      if (!HasPendingFiles(result) || commit_inline_) result = PutInPlace(std::move(result));
      auto done = std::make_unique<FileResult>(std::move(result));
      lock.lock();
      if (HasPendingFiles(*done)) {
        completed_[i] = std::move(done);
        commit_queue_.push_back(i);
        to_commit_.notify_one();
      } else {
        ready_[i] = std::move(done);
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
    std::vector<std::unique_ptr<FileResult>> results;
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
      for (std::size_t i : batch) results.push_back(std::move(completed_[i]));
      lock.unlock();
      pointers.clear();
      for (const std::unique_ptr<FileResult>& result : results) pointers.push_back(result.get());
      const std::vector<RootedPath> renamed = CommitOutputs(pointers, states_, disk_);
      lock.lock();
      renamed_into_.insert(renamed.begin(), renamed.end());
      for (std::size_t k = 0; k < batch.size(); ++k) ready_[batch[k]] = std::move(results[k]);
      batch.clear();
      result_ready_.notify_all();
    }
  }

  // The calling thread: hands each result to `consume_` in the order of the
  // files, as soon as it is ready (converting it first when no converting
  // thread runs).
  void HandOnResults() {
    for (std::size_t i = 0; i < files_.size(); ++i) {
      std::optional<FileResult> result;
      if (convert_inline_) {
        result = PutInPlace(ConvertOrFail(files_[i], context_));
      } else {
        std::unique_lock<std::mutex> lock(mutex_);
        const auto is_ready = [&] { return ready_[i] != nullptr; };
        if (waiting_) {
          while (!result_ready_.wait_for(lock, kWaitingInterval, is_ready)) {
            lock.unlock();
            waiting_();
            lock.lock();
          }
        } else {
          result_ready_.wait(lock, is_ready);
        }
        result = std::move(*ready_[i]);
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
    const std::vector<RootedPath> directories(renamed_into_.begin(), renamed_into_.end());
    const SystemError error = disk_.SyncFileSystems(directories);
    if (!error) return {};
    return {FormatFileError(directories.front().Whole(), ErrorText(error))};
  }

  const SourceFileRange files_;
  const JobContext& context_;
  OutputStates& states_;
  // The files the outputs are put in place in: those the state is kept in.
  Disk& disk_ = states_.disk();
  const std::function<void(std::size_t index, FileResult result)>& consume_;
  const std::function<void()>& waiting_;
  const std::size_t threads_;
  const std::size_t ahead_;

  std::mutex mutex_;
  std::condition_variable result_ready_;  // the calling thread waits on it
  std::condition_variable room_ahead_;    // converting threads wait on it for a file to start
  std::condition_variable to_commit_;     // the committing thread waits on it
  // A file's result once it is ready to hand on, and once it is complete but
  // its outputs are not yet in place. Held apart from the slots, which every
  // file of the run has, so that a slot costs a pointer, not a result.
  std::vector<std::unique_ptr<FileResult>> ready_;
  std::vector<std::unique_ptr<FileResult>> completed_;
  std::vector<std::size_t> commit_queue_;
  std::size_t next_ = 0;      // the next file to start
  std::size_t consumed_ = 0;  // results handed to `consume_`
  // Converting threads not yet ended, and 1 for the start until every
  // thread that could be started was.
  std::size_t converting_ = 1;
  bool commit_inline_ = false;   // no committing thread: set before any thread starts
  bool convert_inline_ = false;  // no converting thread
  std::set<RootedPath> renamed_into_;
};

}  // namespace

std::vector<std::string> RunJobs(
    SourceFileRange files, const JobContext& context, OutputStates& states, int jobs,
    const std::function<void(std::size_t index, FileResult result)>& consume,
    const std::function<void()>& waiting) {
  return JobRunner(files, context, states, jobs, consume, waiting).Run();
}

}  // namespace prg2zarvo
