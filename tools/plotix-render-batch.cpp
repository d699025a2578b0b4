#include "tools/plotix-render-batch.h"

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

namespace {

constexpr std::size_t kDrawnAheadPerWorker = 2;

class Pipeline {
 public:
  Pipeline(std::size_t count, const BatchSteps& steps) : steps_(steps), finished_(count, false) {}

  void Work() {
    for (;;) {
      std::size_t job = 0;
      {
        std::unique_lock<std::mutex> lock(mutex_);
        work_ready_.wait(lock, [&] { return closing_ || !queue_.empty(); });
        if (queue_.empty()) return;
        job = queue_.front();
        queue_.pop_front();
      }
      steps_.Finish(job);
      {
        std::lock_guard<std::mutex> lock(mutex_);
        finished_[job] = true;
      }
      job_done_.notify_one();
    }
  }

  void Hand(std::size_t job) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      queue_.push_back(job);
    }
    work_ready_.notify_one();
  }

  // Reports finished jobs in order; waits until fewer than `inFlight` jobs
  // up to `handed` are unreported.
  void ReportUntil(std::size_t handed, std::size_t inFlight) {
    for (;;) {
      if (reported_ == handed) return;
      {
        std::unique_lock<std::mutex> lock(mutex_);
        job_done_.wait(lock, [&] {
          return handed - reported_ < inFlight || finished_[reported_];
        });
        if (!finished_[reported_]) return;
      }
      ++reported_;
      steps_.Report(reported_ - 1, reported_);
    }
  }

  void Close() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      closing_ = true;
    }
    work_ready_.notify_all();
  }

 private:
  const BatchSteps& steps_;
  std::mutex mutex_;
  std::condition_variable work_ready_;
  std::condition_variable job_done_;
  std::deque<std::size_t> queue_;
  std::vector<bool> finished_;
  bool closing_ = false;
  std::size_t reported_ = 0;  // the calling thread's own
};

}  // namespace

void RunBatch(std::size_t count, int workers, const BatchSteps& steps) {
  if (workers <= 1 || count <= 1) {
    for (std::size_t i = 0; i < count; ++i) {
      steps.Draw(i);
      steps.Finish(i);
      steps.Report(i, i + 1);
    }
    return;
  }
  Pipeline pipeline(count, steps);
  std::vector<std::thread> threads;
  for (int w = 0; w < workers; ++w) threads.emplace_back([&] { pipeline.Work(); });
  const std::size_t inFlight = kDrawnAheadPerWorker * static_cast<std::size_t>(workers);
  for (std::size_t i = 0; i < count; ++i) {
    pipeline.ReportUntil(i, inFlight);
    steps.Draw(i);
    pipeline.Hand(i);
  }
  pipeline.ReportUntil(count, 1);
  pipeline.Close();
  for (std::thread& thread : threads) thread.join();
}
