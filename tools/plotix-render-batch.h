// plotix-render's batch: the drawing stays on the calling thread, the costly
// rest of each file spreads over worker threads.
//
// The HP-GL renderer keeps process-wide state (the pen 2 colour cycle) and
// the printer is the application's one printer, so files are drawn one after
// another on the calling thread. Drawing is the cheap part; compressing and
// writing the picture is most of the work, and that needs nothing shared, so
// the workers do it in parallel.
#pragma once

#include <cstddef>
#include <functional>

struct BatchSteps {
  // Job i's drawing; on the calling thread, in input order.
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
