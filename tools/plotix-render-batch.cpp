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
std::vector<std::size_t> HeaviestFirst(const std::vector<std::uintmax_t>& weights) {
  std::vector<std::size_t> order(weights.size());
  std::iota(order.begin(), order.end(), std::size_t{0});
  std::stable_sort(order.begin(), order.end(),
                   [&](std::size_t a, std::size_t b) { return weights[a] > weights[b]; });
  return order;
}

class Pipeline {
 public:
  Pipeline(std::size_t count, const BatchSteps& steps) : steps_(steps), finished_(count, false) {
    weights_.resize(count);
    if (steps_.Weight) {
      for (std::size_t i = 0; i < count; ++i) weights_[i] = steps_.Weight(i);
    }
    order_ = HeaviestFirst(weights_);
    reading_.assign(count, false);
    readingOpen_ = static_cast<bool>(steps_.Read);
  }

  // Jobs in the order they are drawn.
  const std::vector<std::size_t>& Order() const { return order_; }

  void Work() {
    for (;;) {
      std::size_t job = 0;
      bool read = false;
      {
        std::unique_lock<std::mutex> lock(mutex_);
        work_ready_.wait(lock,
                         [&] { return closing_ || ReadNext() || Takeable() != queue_.end(); });
        if (ReadNext()) {
          job = order_[nextRead_++];
          readWeight_ += weights_[job];
          reading_[job] = true;
          read = true;
        } else {
          const auto next = Takeable();
          if (next == queue_.end()) return;  // closing, nothing left
          job = *next;
          queue_.erase(next);
        }
      }
      if (read) {
        steps_.Read(job);
        {
          std::lock_guard<std::mutex> lock(mutex_);
          reading_[job] = false;
        }
        // A worker may be waiting for this job, handed while it was read.
        work_ready_.notify_all();
        continue;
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

  // No more reading ahead: jobs are handed out from now on.
  void StopReading() {
    std::lock_guard<std::mutex> lock(mutex_);
    readingOpen_ = false;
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
  // With mutex_ held: a job is still to be read ahead.
  bool ReadNext() const {
    return readingOpen_ && nextRead_ < order_.size() && readWeight_ < steps_.ReadAheadWeight;
  }
  // With mutex_ held: the first handed job that is not being read ahead;
  // one that is waits for its reader.
  std::deque<std::size_t>::iterator Takeable() {
    return std::find_if(queue_.begin(), queue_.end(),
                        [&](std::size_t job) { return !reading_[job]; });
  }

  const BatchSteps& steps_;
  std::vector<std::uintmax_t> weights_;
  std::vector<std::size_t> order_;
  std::mutex mutex_;
  std::condition_variable work_ready_;
  std::condition_variable job_done_;
  std::deque<std::size_t> queue_;
  std::vector<bool> finished_;
  std::size_t finishedCount_ = 0;
  std::size_t unfinished_ = 0;  // handed and not finished
  bool closing_ = false;
  bool readingOpen_ = false;
  std::size_t nextRead_ = 0;       // in order_
  std::uintmax_t readWeight_ = 0;  // of the jobs read ahead so far
  std::vector<bool> reading_;      // being read ahead now
  std::size_t reported_ = 0;       // the calling thread's own
  std::size_t shownDone_ = 0;      // the calling thread's own
};

}  // namespace

void RunBatch(std::size_t count, int workers, const BatchSteps& steps) {
  if (workers <= 1 || count <= 1) {
    if (steps.SetUp) steps.SetUp();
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
  try {
    if (steps.SetUp) steps.SetUp();
  } catch (...) {
    // Nothing is drawn: the workers end once their reading is done.
    pipeline.StopReading();
    pipeline.Close();
    for (std::thread& thread : threads) thread.join();
    throw;
  }
  pipeline.StopReading();
  const std::size_t inFlight = kDrawnAheadPerWorker * static_cast<std::size_t>(workers);
  for (const std::size_t job : pipeline.Order()) {
    pipeline.ReportUntil(inFlight);
    steps.Draw(job);
    pipeline.Hand(job);
  }
  pipeline.ReportUntil(1);
  pipeline.Close();
  for (std::thread& thread : threads) thread.join();
}
