// TThread on std::thread.
//
// The system thread starts in the constructor and waits at a gate, so its
// identifier is known before the constructor returns (PostThreadMessageA
// needs it while the thread is still suspended). Resume opens the gate.
//
// A self-freeing thread deletes its object on its own thread, so its
// std::thread is detached, never joined. The running count covers every
// resumed thread until it has returned from Execute and, if it frees itself,
// deleted its object: WaitForSelfFreeingThreads waits for it to reach 0.
#include "platform/vcl/thread.h"

#include <chrono>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <thread>

#include "platform/win32/messages.h"

namespace {

struct Counts {
  std::mutex lock;
  std::condition_variable changed;
  int liveObjects = 0;
  int runningThreads = 0;
  bool pausesEnded = false;  // EndPauses was called: the process is ending
};

Counts& TheCounts() {
  static Counts* counts = new Counts;  // detached threads may count down after main returns
  return *counts;
}

void AddLiveObject(int delta) {
  Counts& counts = TheCounts();
  std::lock_guard<std::mutex> guard(counts.lock);
  counts.liveObjects += delta;
}

void AddRunningThread(int delta) {
  Counts& counts = TheCounts();
  {
    std::lock_guard<std::mutex> guard(counts.lock);
    counts.runningThreads += delta;
  }
  counts.changed.notify_all();
}

}  // namespace

struct TThread::Impl {
  enum class Gate { Closed, Open, Cancelled };

  std::mutex lock;
  std::condition_variable changed;
  Gate gate = Gate::Closed;
  DWORD threadId = 0;
  bool finished = false;  // Execute has returned (or never ran)
  std::exception_ptr fatalException;
  std::thread thread;
};

TThread::TThread(bool createSuspended) : FImpl(std::make_unique<Impl>()) {
  Impl* impl = FImpl.get();
  impl->thread = std::thread([this, impl] { Run(impl); });
  {
    std::unique_lock<std::mutex> guard(impl->lock);
    impl->changed.wait(guard, [impl] { return impl->threadId != 0; });
  }
  AddLiveObject(1);
  // Execute is virtual and the derived part is built only after this
  // constructor returns: starting at once races with that construction.
  // Derived classes create suspended and Resume afterwards.
  if (!createSuspended) Resume();
}

TThread::~TThread() {
  Impl* impl = FImpl.get();
  if (impl->thread.get_id() == std::this_thread::get_id()) {
    // Deleting itself after Execute: nobody can join this thread.
    impl->thread.detach();
  } else {
    bool started;
    {
      std::lock_guard<std::mutex> guard(impl->lock);
      started = impl->gate == Impl::Gate::Open;
      if (!started) impl->gate = Impl::Gate::Cancelled;
    }
    impl->changed.notify_all();
    if (started) {
      Terminate();
      WaitFor();
    }
    if (impl->thread.joinable()) impl->thread.join();
  }
  AddLiveObject(-1);
}

void TThread::Run(Impl* impl) {
  {
    std::unique_lock<std::mutex> guard(impl->lock);
    impl->threadId = GetCurrentThreadId();
    impl->changed.notify_all();
    impl->changed.wait(guard, [impl] { return impl->gate != Impl::Gate::Closed; });
    if (impl->gate == Impl::Gate::Cancelled) {
      impl->finished = true;
      return;  // destroyed before it was resumed
    }
  }
  try {
    Execute();
  } catch (...) {
    // As the system's class does: the exception ends the thread, not the process.
    std::lock_guard<std::mutex> guard(impl->lock);
    impl->fatalException = std::current_exception();
  }
  if (FreeOnTerminate.load()) {
    delete this;  // impl dies with the object
    EndThreadMessages();
  } else {
    EndThreadMessages();
    // Notified under the lock: WaitFor may return and the owner delete the
    // object as soon as the lock is released.
    std::lock_guard<std::mutex> guard(impl->lock);
    impl->finished = true;
    impl->changed.notify_all();
  }
  AddRunningThread(-1);
}

void TThread::Resume() {
  {
    std::lock_guard<std::mutex> guard(FImpl->lock);
    if (FImpl->gate != Impl::Gate::Closed) return;
    // Counted before the gate opens, so the count cannot dip below the truth.
    AddRunningThread(1);
    FImpl->gate = Impl::Gate::Open;
    // Notified under the lock: a thread that frees itself may delete the
    // object as soon as the lock is released.
    FImpl->changed.notify_all();
  }
}

DWORD TThread::ThreadID() const { return FImpl->threadId; }

bool TThread::Suspended() const {
  std::lock_guard<std::mutex> guard(FImpl->lock);
  return FImpl->gate == Impl::Gate::Closed;
}

std::exception_ptr TThread::FatalException() const {
  std::lock_guard<std::mutex> guard(FImpl->lock);
  return FImpl->fatalException;
}

void TThread::WaitFor() {
  std::unique_lock<std::mutex> guard(FImpl->lock);
  // A thread that was never resumed never runs: nothing to wait for.
  if (FImpl->gate != Impl::Gate::Open) return;
  // The thread may be sending to a window of ours and wait for us as we wait
  // for it: handle such messages while waiting, as the system's class does.
  while (!FImpl->finished) {
    guard.unlock();
    HandleSentMessages();
    guard.lock();
    FImpl->changed.wait_for(guard, std::chrono::milliseconds(2), [this] { return FImpl->finished; });
  }
}

void TThread::WaitForSelfFreeingThreads() {
  Counts& counts = TheCounts();
  std::unique_lock<std::mutex> guard(counts.lock);
  counts.changed.wait(guard, [&counts] { return counts.runningThreads == 0; });
}

void TThread::EndPauses() {
  Counts& counts = TheCounts();
  {
    std::lock_guard<std::mutex> guard(counts.lock);
    counts.pausesEnded = true;
  }
  counts.changed.notify_all();
}

void TThread::PauseBeforeEnd(DWORD milliseconds) {
  Counts& counts = TheCounts();
  std::unique_lock<std::mutex> guard(counts.lock);
  counts.changed.wait_for(guard, std::chrono::milliseconds(milliseconds),
                          [&counts] { return counts.pausesEnded; });
}

int TThread::LiveThreadCount() {
  Counts& counts = TheCounts();
  std::lock_guard<std::mutex> guard(counts.lock);
  return counts.liveObjects;
}
