// plotix-render's batch: what needs the application's one printer stays on
// the calling thread, the rest of each file spreads over worker threads.
//
// Each file is drawn with a pen cycle of its own, so drawing a picture,
// compressing and writing it need nothing shared, and the workers do them
// in parallel. Only a printed page goes through the printer, one after
// another on the calling thread.
#pragma once

#include <cstddef>
#include <functional>

struct BatchSteps {
  // Job i's part that needs the calling thread; in input order.
  std::function<void(std::size_t i)> Draw;
  // The rest of job i; on a worker thread, any order.
  std::function<void(std::size_t i)> Finish;
  // Called on the calling thread in input order once job i is finished; `done`
  // counts the jobs reported so far, this one included.
  std::function<void(std::size_t i, std::size_t done)> Report;
};

// Runs jobs 0 .. count-1 with `workers` threads; 0 or 1 workers: everything
// on the calling thread, one job after another. At most a few jobs per worker
// are drawn ahead of the workers, so memory stays bounded in a long batch.
void RunBatch(std::size_t count, int workers, const BatchSteps& steps);
