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
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>

struct BatchSteps {
  // An estimate of job i's work, in any unit (the size of its input, say).
  // With more than one worker, heavier jobs are drawn and handed out first;
  // equal weights keep input order. Without it, input order.
  std::function<std::uintmax_t(std::size_t i)> Weight;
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
