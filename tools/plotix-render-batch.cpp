#include "tools/plotix-render-batch.h"

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <numeric>
#include <thread>
#include <vector>

namespace {

constexpr std::size_t kDrawnAheadPerWorker = 2;

// Job numbers by weight, heaviest first; a stable sort keeps input order
// among equals. Starting the longest jobs first is the classic rule for
// spreading jobs over workers: what is left at the end is small.
std::vector<std::size_t> HeaviestFirst(std::size_t count, const BatchSteps& steps) {
  std::vector<std::size_t> order(count);
  std::iota(order.begin(), order.end(), std::size_t{0});
  if (!steps.Weight) return order;
  std::vector<std::uintmax_t> weights(count);
  for (std::size_t i = 0; i < count; ++i) weights[i] = steps.Weight(i);
  std::stable_sort(order.begin(), order.end(),
                   [&](std::size_t a, std::size_t b) { return weights[a] > weights[b]; });
  return order;
}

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
        ++finishedCount_;
        --unfinished_;
      }
      job_done_.notify_one();
    }
  }

  void Hand(std::size_t job) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      queue_.push_back(job);
      ++unfinished_;
    }
    work_ready_.notify_one();
  }

  // Reports finished jobs in input order as they come; returns once fewer
  // than `limit` handed jobs are unfinished and nothing is left to report.
  void ReportUntil(std::size_t limit) {
    for (;;) {
      bool report = false;
      std::size_t done = 0;
      {
        std::unique_lock<std::mutex> lock(mutex_);
        job_done_.wait(lock, [&] { return unfinished_ < limit || Reportable(); });
        report = Reportable();
        done = finishedCount_;
      }
      if (report) {
        ++reported_;
        steps_.Report(reported_ - 1);
      }
      if (done > shownDone_) {
        shownDone_ = done;
        steps_.Progress(done);
      }
      if (!report) return;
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
  // With mutex_ held.
  bool Reportable() const { return reported_ < finished_.size() && finished_[reported_]; }

  const BatchSteps& steps_;
  std::mutex mutex_;
  std::condition_variable work_ready_;
  std::condition_variable job_done_;
  std::deque<std::size_t> queue_;
  std::vector<bool> finished_;
  std::size_t finishedCount_ = 0;
  std::size_t unfinished_ = 0;  // handed and not finished
  bool closing_ = false;
  std::size_t reported_ = 0;   // the calling thread's own
  std::size_t shownDone_ = 0;  // the calling thread's own
};

}  // namespace

void RunBatch(std::size_t count, int workers, const BatchSteps& steps) {
  if (workers <= 1 || count <= 1) {
    for (std::size_t i = 0; i < count; ++i) {
      steps.Draw(i);
      steps.Finish(i);
      steps.Report(i);
      steps.Progress(i + 1);
    }
    return;
  }
  Pipeline pipeline(count, steps);
  std::vector<std::thread> threads;
  for (int w = 0; w < workers; ++w) threads.emplace_back([&] { pipeline.Work(); });
  const std::size_t inFlight = kDrawnAheadPerWorker * static_cast<std::size_t>(workers);
  for (const std::size_t job : HeaviestFirst(count, steps)) {
    pipeline.ReportUntil(inFlight);
    steps.Draw(job);
    pipeline.Hand(job);
  }
  pipeline.ReportUntil(1);
  pipeline.Close();
  for (std::thread& thread : threads) thread.join();
}
