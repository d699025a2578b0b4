// The serial component's test switches: the only knobs that change how it
// behaves from outside, and only tests turn them.
//
//   faults  the system refusing a worker thread or a thread's events, which
//           no test can provoke for real:
//             failTransThread, failReceiveThread, failTransEvents,
//             failReceiveEvents (all off at first)
//   pauses  the hand-over pause after starting the threads and twice in
//           Close, and a finished thread's pause before it frees itself; a
//           soak test of many open/close cycles shortens them:
//             handOverMs (kHandOverMs at first), threadEndMs (kThreadEndMs)
//
// They exist only in the component's test build, plotix_comm_testing, which
// defines PLOTIX_COMM_TEST_HOOKS. The product's plotix_comm compiles the
// fixed values below instead: no switch, nothing that could turn one. A
// program links one of the two builds, never both.
#pragma once

#include "platform/win32/types.h"

#ifdef PLOTIX_COMM_TEST_HOOKS
#include <atomic>
#endif

namespace comm_hooks {

inline constexpr DWORD kHandOverMs = 100;
inline constexpr DWORD kThreadEndMs = 1000;

#ifdef PLOTIX_COMM_TEST_HOOKS

struct Faults {
  std::atomic<bool> failTransThread{false};
  std::atomic<bool> failReceiveThread{false};
  std::atomic<bool> failTransEvents{false};
  std::atomic<bool> failReceiveEvents{false};
};
struct Pauses {
  std::atomic<DWORD> handOverMs{kHandOverMs};
  std::atomic<DWORD> threadEndMs{kThreadEndMs};
};
extern Faults faults;
extern Pauses pauses;

inline bool TransThreadRefused() { return faults.failTransThread.load(); }
inline bool ReceiveThreadRefused() { return faults.failReceiveThread.load(); }
inline bool TransEventsRefused() { return faults.failTransEvents.load(); }
inline bool ReceiveEventsRefused() { return faults.failReceiveEvents.load(); }
inline DWORD HandOverMs() { return pauses.handOverMs.load(); }
inline DWORD ThreadEndMs() { return pauses.threadEndMs.load(); }

#else

constexpr bool TransThreadRefused() { return false; }
constexpr bool ReceiveThreadRefused() { return false; }
constexpr bool TransEventsRefused() { return false; }
constexpr bool ReceiveEventsRefused() { return false; }
constexpr DWORD HandOverMs() { return kHandOverMs; }
constexpr DWORD ThreadEndMs() { return kThreadEndMs; }

#endif

}  // namespace comm_hooks
