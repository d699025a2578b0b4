// plotix-render's batch: what needs the application's one printer stays on
// the calling thread, the rest of each file spreads over worker threads.
//
// Each file is drawn with a pen cycle of its own, so drawing a picture,
// compressing and writing it need nothing shared, and the workers do them
// in parallel. Only a printed page goes through the printer, one after
// another on the calling thread.
//
// With more than one worker the jobs are started heaviest first (by the
// caller's estimate), so that one large file does not keep a single worker
// busy at the end while the others have nothing left: the workers finish
// close together. What the user sees does not depend on that order: jobs
// are reported in input order.
//
// The workers start before the calling thread has set up what drawing needs
// (the application): meanwhile they read ahead, heaviest job first, the
// part of each job that needs none of it (reading and interpreting the
// file), so that start-up and work overlap.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>

struct BatchSteps {
  // An estimate of job i's work, in any unit (the size of its input, say).
  // With more than one worker, heavier jobs are drawn and handed out first;
  // equal weights keep input order. Without it, input order.
  std::function<std::uintmax_t(std::size_t i)> Weight;
  // Run first, on the calling thread, while the workers read ahead; the
  // jobs are drawn once it has returned. An exception from it ends the
  // batch: RunBatch waits for the workers and passes it on.
  std::function<void()> SetUp;
  // Job i's part that needs nothing SetUp makes and not the calling thread;
  // on a worker thread while SetUp runs, for the heaviest jobs until their
  // weights add up to ReadAheadWeight. It finishes before Finish(i) begins
  // and may overlap Draw(i). Jobs it did not reach are not read ahead:
  // their Finish does what it would. Without it, or with 0 or 1 workers,
  // nothing is read ahead.
  std::function<void(std::size_t i)> Read;
  std::uintmax_t ReadAheadWeight = 0;
  // Job i's part that needs the calling thread; in the order of work.
  std::function<void(std::size_t i)> Draw;
  // The rest of job i; on a worker thread, any order.
  std::function<void(std::size_t i)> Finish;
  // Called on the calling thread in input order once job i is finished.
  std::function<void(std::size_t i)> Report;
  // Called on the calling thread after reports, when more jobs are finished
  // than it last said: `done` counts the finished jobs, reported or not
  // (a job finished early waits for the jobs before it to be reported).
  std::function<void(std::size_t done)> Progress;
};

// Runs jobs 0 .. count-1 with `workers` threads; 0 or 1 workers: everything
// on the calling thread, one job after another in input order. At most a few
// jobs per worker are drawn and not yet finished, so memory stays bounded in
// a long batch (a finished job that waits for its report holds only what
// Finish left of it).
void RunBatch(std::size_t count, int workers, const BatchSteps& steps);
