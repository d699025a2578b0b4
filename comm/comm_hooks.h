// Knobs of the serial component that only tests turn.
//
// Faults: a thread or an event that the system refuses to create, which no
// test can provoke for real. Pauses: the fixed hand-over pauses of Open and
// Close and a finished thread's pause before it frees itself; a soak test of
// many open/close cycles shortens them. Nothing else may change them.
#pragma once

#include <atomic>

#include "platform/win32/types.h"

struct TCommThreadFaults {
  std::atomic<bool> FailTransThread{false};
  std::atomic<bool> FailReceiveThread{false};
  std::atomic<bool> FailTransEvents{false};
  std::atomic<bool> FailReceiveEvents{false};
};
extern TCommThreadFaults CommThreadFaults;

struct TCommPauses {
  std::atomic<DWORD> HandOverMs{100};    // after starting the threads; twice in Close
  std::atomic<DWORD> ThreadEndMs{1000};  // a finished thread, before it frees itself
};
extern TCommPauses CommPauses;
