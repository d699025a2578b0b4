// TThread: a system thread around a virtual Execute.
//
// Contracts:
// - Created suspended (or started at once); Resume() starts it once.
// - Terminate() only sets the flag that Terminated() reads; Execute polls it.
// - With FreeOnTerminate set when Execute returns, the thread deletes its
//   object itself; the creator must not touch the object after that.
// - ThreadID is the system identifier (GetCurrentThreadId on that thread),
//   known from construction on, the target of PostThreadMessageA.
// - WaitForSelfFreeingThreads() blocks until every thread that frees itself
//   has done so; the application and tests call it before the process ends.
//   It waits for every resumed thread to leave Execute (and, if it frees
//   itself, to delete its object), since a thread may set FreeOnTerminate
//   only at the end of Execute.
// - Execute is virtual, so a derived class creates suspended and resumes
//   after its construction; destroying a thread that runs requests its
//   termination and waits for it.
#pragma once

#include <atomic>
#include <exception>
#include <memory>

#include "platform/win32/types.h"

class TThread {
 public:
  explicit TThread(bool createSuspended);
  virtual ~TThread();
  TThread(const TThread&) = delete;
  TThread& operator=(const TThread&) = delete;

  void Resume();  // starts a suspended thread; no effect on a started one
  bool Suspended() const;  // not resumed yet
  void Terminate() { FTerminated.store(true); }
  bool Terminated() const { return FTerminated.load(); }
  DWORD ThreadID() const;

  std::atomic<bool> FreeOnTerminate{false};

  // Waits until Execute has returned; not for a thread that frees itself.
  // Messages that other threads send to the caller's windows are handled
  // meanwhile, so the thread may report to the waiter with SendMessageA.
  void WaitFor();

  // The exception that ended Execute, if one did; the thread catches it so
  // that it ends the thread only.
  std::exception_ptr FatalException() const;

  static void WaitForSelfFreeingThreads();
  // Sleeps for a thread that has finished its work and pauses before it
  // frees itself: at most `milliseconds`, and not at all once EndPauses was
  // called.
  static void PauseBeforeEnd(DWORD milliseconds);
  // The process is ending: every such pause ends now, and every later one
  // at once, so that WaitForSelfFreeingThreads returns as soon as the
  // threads are done.
  static void EndPauses();
  static int LiveThreadCount();  // thread objects not yet deleted

 protected:
  virtual void Execute() = 0;

 private:
  struct Impl;
  void Run(Impl* impl);
  std::unique_ptr<Impl> FImpl;
  std::atomic<bool> FTerminated{false};
};
