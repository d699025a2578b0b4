// plotix-render's batch of jobs: with several workers the heaviest jobs
// start first, reports still come in input order, the progress counts
// finished jobs, and no more than a few jobs per worker are drawn and not
// yet finished.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

#include "tools/plotix-render-batch.h"

namespace {

// What a batch did, seen from the calling thread, and the most jobs that
// were drawn and not yet finished at once.
struct Trace {
  std::vector<std::size_t> drawn;
  std::vector<std::size_t> reported;
  std::vector<std::size_t> progress;
  std::vector<std::string> events;  // "D3", "R0", "P2": in the calling thread's order
  std::size_t mostInFlight = 0;
  std::vector<bool> finishedBeforeReport;
};

// Runs a batch whose job i weighs weights[i]; Finish may wait at `gate`
// (given the number of jobs drawn so far) before it ends.
Trace RunTraced(const std::vector<std::uintmax_t>& weights, int workers,
                const std::function<void(std::unique_lock<std::mutex>&, std::condition_variable&,
                                         const std::size_t& drawnCount)>& gate = nullptr) {
  Trace trace;
  std::mutex mutex;
  std::condition_variable changed;
  std::size_t inFlight = 0;
  std::size_t drawnCount = 0;
  std::vector<bool> finished(weights.size(), false);
  BatchSteps steps;
  steps.Weight = [&](std::size_t i) { return weights[i]; };
  steps.Draw = [&](std::size_t i) {
    std::lock_guard<std::mutex> lock(mutex);
    trace.drawn.push_back(i);
    trace.events.push_back("D" + std::to_string(i));
    ++drawnCount;
    trace.mostInFlight = std::max(trace.mostInFlight, ++inFlight);
    changed.notify_all();
  };
  steps.Finish = [&](std::size_t i) {
    std::unique_lock<std::mutex> lock(mutex);
    if (gate) gate(lock, changed, drawnCount);
    --inFlight;
    finished[i] = true;
  };
  steps.Report = [&](std::size_t i) {
    std::lock_guard<std::mutex> lock(mutex);
    trace.reported.push_back(i);
    trace.events.push_back("R" + std::to_string(i));
    trace.finishedBeforeReport.push_back(finished[i]);
  };
  steps.Progress = [&](std::size_t done) {
    std::lock_guard<std::mutex> lock(mutex);
    trace.progress.push_back(done);
    trace.events.push_back("P" + std::to_string(done));
  };
  RunBatch(weights.size(), workers, steps);
  return trace;
}

std::vector<std::size_t> InputOrder(std::size_t count) {
  std::vector<std::size_t> order(count);
  for (std::size_t i = 0; i < count; ++i) order[i] = i;
  return order;
}

TEST(RenderBatchOrder, SeveralWorkersStartTheHeaviestJobsFirstAndReportInInputOrder) {
  struct Case {
    const char* name;
    int workers;
    std::vector<std::uintmax_t> weights;
    std::vector<std::size_t> drawn;
  };
  const std::vector<Case> cases = {
      // A CAD drawing last on the command line, behind instrument screens.
      {"heavy last", 2, {3, 4, 2, 5, 3000}, {4, 3, 1, 0, 2}},
      {"equal weights keep input order", 2, {7, 7, 7, 7}, {0, 1, 2, 3}},
      {"ties among the heavy ones", 3, {1, 9, 5, 9, 0, 5}, {1, 3, 2, 5, 0, 4}},
      {"unreadable inputs weigh nothing", 4, {0, 120, 0, 80}, {1, 3, 0, 2}},
      // One worker gains nothing by another order: reports come as soon as
      // each job is done.
      {"one worker", 1, {3, 4, 2, 5, 3000}, {0, 1, 2, 3, 4}},
      {"no worker", 0, {1, 2}, {0, 1}},
      {"one job", 8, {5}, {0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Trace trace = RunTraced(c.weights, c.workers);
    EXPECT_EQ(c.drawn, trace.drawn);
    EXPECT_EQ(InputOrder(c.weights.size()), trace.reported);
    for (bool finished : trace.finishedBeforeReport) EXPECT_TRUE(finished);
    ASSERT_FALSE(trace.progress.empty());
    EXPECT_EQ(c.weights.size(), trace.progress.back());
    for (std::size_t k = 1; k < trace.progress.size(); ++k) {
      EXPECT_LT(trace.progress[k - 1], trace.progress[k]);
    }
  }
}

// The first input is the lightest, so it is started last: the progress line
// counts the jobs finished meanwhile instead of waiting for its report.
TEST(RenderBatchOrder, ProgressCountsFinishedJobsBeforeTheFirstReport) {
  std::vector<std::uintmax_t> weights = {1};
  for (int i = 0; i < 11; ++i) weights.push_back(100 + i);
  const Trace trace = RunTraced(weights, 2);
  ASSERT_EQ(weights.size(), trace.drawn.size());
  EXPECT_EQ(0u, trace.drawn.back());
  std::size_t firstReport = 0;
  while (firstReport < trace.events.size() && trace.events[firstReport] != "R0") ++firstReport;
  ASSERT_LT(firstReport, trace.events.size());
  std::size_t progressBefore = 0;
  for (std::size_t k = 0; k < firstReport; ++k) progressBefore += trace.events[k][0] == 'P';
  EXPECT_GT(progressBefore, 0u);
  EXPECT_EQ(InputOrder(weights.size()), trace.reported);
}

// Finishing holds back until as many jobs are drawn as may be in flight:
// a batch that drew further ahead would pass that count, one that drew less
// would never open the gate.
TEST(RenderBatchOrder, AtMostTwoJobsPerWorkerAreDrawnAndNotFinished) {
  for (const int workers : {2, 3}) {
    SCOPED_TRACE(workers);
    const std::size_t bound = 2 * static_cast<std::size_t>(workers);
    std::vector<std::uintmax_t> weights;
    for (int i = 0; i < 20; ++i) weights.push_back(static_cast<std::uintmax_t>(i % 5));
    bool timedOut = false;
    const Trace trace = RunTraced(weights, workers,
                                  [&](std::unique_lock<std::mutex>& lock,
                                      std::condition_variable& changed, const std::size_t& drawn) {
                                    const auto full = [&] { return drawn >= bound; };
                                    if (!changed.wait_for(lock, std::chrono::seconds(10), full))
                                      timedOut = true;
                                  });
    EXPECT_FALSE(timedOut);
    EXPECT_EQ(bound, trace.mostInFlight);
    EXPECT_EQ(InputOrder(weights.size()), trace.reported);
  }
}

// While the calling thread sets up, the workers read the heaviest jobs
// ahead, up to the weight allowed; each job read is read once and before
// its Finish begins, and the jobs not reached are read by no one.
TEST(RenderBatchOrder, WorkersReadTheHeaviestJobsAheadWhileTheCallingThreadSetsUp) {
  struct Case {
    const char* name;
    int workers;
    std::vector<std::uintmax_t> weights;
    std::uintmax_t readAhead;
    std::vector<std::size_t> read;  // in any order
  };
  const std::vector<Case> cases = {
      // A capture of 1.8 MB among small plots: it and the next are read.
      {"up to the weight", 2, {20, 1800, 30, 400, 10}, 2000, {1, 3}},
      {"the first job passes the weight alone", 2, {20, 1800, 30}, 1000, {1}},
      {"all of a light batch", 3, {5, 1, 4}, 100, {0, 1, 2}},
      {"nothing allowed", 2, {5, 1, 4}, 0, {}},
      {"one worker reads nothing ahead", 1, {5, 1, 4}, 100, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<int> reads(c.weights.size(), 0);
    std::vector<bool> readBeforeFinish(c.weights.size(), true);
    std::size_t readsDone = 0;
    bool setUpWaited = true;
    std::vector<bool> finished(c.weights.size(), false);
    BatchSteps steps;
    steps.Weight = [&](std::size_t i) { return c.weights[i]; };
    // Set-up lasts until every job it can be expected to see read is read.
    steps.SetUp = [&] {
      std::unique_lock<std::mutex> lock(mutex);
      if (!changed.wait_for(lock, std::chrono::seconds(10),
                            [&] { return readsDone == c.read.size(); })) {
        setUpWaited = false;
      }
    };
    steps.Read = [&](std::size_t i) {
      std::lock_guard<std::mutex> lock(mutex);
      ++reads[i];
      ++readsDone;
      changed.notify_all();
    };
    steps.ReadAheadWeight = c.readAhead;
    steps.Draw = [](std::size_t) {};
    steps.Finish = [&](std::size_t i) {
      std::lock_guard<std::mutex> lock(mutex);
      finished[i] = true;
    };
    steps.Report = [&](std::size_t i) {
      std::lock_guard<std::mutex> lock(mutex);
      EXPECT_TRUE(finished[i]);
    };
    steps.Progress = [](std::size_t) {};
    RunBatch(c.weights.size(), c.workers, steps);
    EXPECT_TRUE(setUpWaited);
    std::vector<int> expected(c.weights.size(), 0);
    for (const std::size_t i : c.read) expected[i] = 1;
    EXPECT_EQ(expected, reads);
    for (bool f : finished) EXPECT_TRUE(f);
  }
}

// A job handed out while a worker still reads it ahead is finished after
// that read, by whichever worker takes it; the other jobs go on meanwhile.
TEST(RenderBatchOrder, AJobStillBeingReadIsFinishedAfterItsRead) {
  std::mutex mutex;
  std::condition_variable changed;
  bool readHeld = true;
  bool readStarted = false;
  bool readDone = false;
  bool finishedAfterRead = false;
  std::vector<bool> finished(4, false);
  bool othersBeforeRead = false;
  BatchSteps steps;
  steps.Weight = [](std::size_t i) { return i == 0 ? 100u : 1u; };
  steps.ReadAheadWeight = 50;  // only job 0
  // The jobs are handed out once job 0's read has begun.
  steps.SetUp = [&] {
    std::unique_lock<std::mutex> lock(mutex);
    changed.wait_for(lock, std::chrono::seconds(10), [&] { return readStarted; });
  };
  steps.Read = [&](std::size_t) {
    std::unique_lock<std::mutex> lock(mutex);
    readStarted = true;
    changed.notify_all();
    // Held until the other jobs are finished: they must not wait for it.
    changed.wait_for(lock, std::chrono::seconds(10), [&] { return !readHeld; });
    readDone = true;
  };
  steps.Draw = [](std::size_t) {};
  steps.Finish = [&](std::size_t i) {
    std::lock_guard<std::mutex> lock(mutex);
    finished[i] = true;
    if (i == 0) finishedAfterRead = readDone;
    if (finished[1] && finished[2] && finished[3] && !readDone) {
      othersBeforeRead = true;
      readHeld = false;
      changed.notify_all();
    }
  };
  steps.Report = [](std::size_t) {};
  steps.Progress = [](std::size_t) {};
  RunBatch(4, 2, steps);
  EXPECT_TRUE(othersBeforeRead);
  EXPECT_TRUE(finishedAfterRead);
}

// A set-up that fails ends the batch before anything is drawn, once the
// workers have ended, and its error reaches the caller.
TEST(RenderBatchOrder, ASetUpThatFailsEndsTheBatchBeforeAnythingIsDrawn) {
  std::mutex mutex;
  std::size_t drawn = 0, finished = 0;
  BatchSteps steps;
  steps.Weight = [](std::size_t i) { return std::uintmax_t{i}; };
  steps.SetUp = [] { throw std::runtime_error("no display"); };
  steps.Read = [](std::size_t) {};
  steps.ReadAheadWeight = 100;
  steps.Draw = [&](std::size_t) {
    std::lock_guard<std::mutex> lock(mutex);
    ++drawn;
  };
  steps.Finish = [&](std::size_t) {
    std::lock_guard<std::mutex> lock(mutex);
    ++finished;
  };
  steps.Report = [](std::size_t) {};
  steps.Progress = [](std::size_t) {};
  for (const int workers : {1, 3}) {
    SCOPED_TRACE(workers);
    EXPECT_THROW(RunBatch(5, workers, steps), std::runtime_error);
    EXPECT_EQ(drawn, 0u);
    EXPECT_EQ(finished, 0u);
  }
}

}  // namespace
