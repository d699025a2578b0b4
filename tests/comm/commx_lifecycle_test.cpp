// Close, the notification window, and the worker threads' ends.
#include <algorithm>
#include <chrono>
#include <thread>

#include "comm_test_support.h"
#include "platform/vcl/thread.h"
#include "platform/win32/handles.h"

namespace {

using Kind = CommCallKind;
using Clock = std::chrono::steady_clock;

long long MillisecondsSince(Clock::time_point start) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
}

class CommXClose : public CommFixture {};

TEST_F(CommXClose, DropsDtrThenRtsBeforeThePurgesAndClosesTheHandleLast) {
  OpenPort();
  // Leaves only the calls of Close in the list, so the positions found below are positions within
  // Close.
  device_->ClearCalls();
  comm_->Close();

  const std::vector<CommCall> calls = device_->Calls();
  // Index of the first call with this kind and value, or -1 if there is none.
  auto position = [&](Kind kind, DWORD value) {
    auto it = std::find_if(calls.begin(), calls.end(), [&](const CommCall& c) {
      return c.kind == kind && c.value == value;
    });
    return it == calls.end() ? -1 : static_cast<int>(it - calls.begin());
  };
  const int clrDtr = position(Kind::EscapeCommFunction, CLRDTR);
  const int clrRts = position(Kind::EscapeCommFunction, CLRRTS);
  const int txPurge = position(Kind::PurgeComm, PURGE_TXABORT | PURGE_TXCLEAR);
  const int rxPurge = position(Kind::PurgeComm, PURGE_RXABORT | PURGE_RXCLEAR);
  // Once the first position is known to be at least 0, the rising chain below also proves that the
  // other three calls were found, since -1 could not be greater.
  ASSERT_GE(clrDtr, 0);
  EXPECT_LT(clrDtr, clrRts);
  EXPECT_LT(clrRts, txPurge);
  EXPECT_LT(txPurge, rxPurge);
  ASSERT_FALSE(calls.empty());
  EXPECT_EQ(calls.back().kind, Kind::CloseHandle);
  // The watcher's last call, SetCommMask(0), comes before the handle closes.
  const int maskOff = position(Kind::SetCommMask, 0);
  ASSERT_GE(maskOff, 0);
  EXPECT_LT(maskOff, static_cast<int>(calls.size()) - 1);

  EXPECT_EQ(comm_->Handle(), INVALID_HANDLE_VALUE);
  EXPECT_EQ(comm_->FTransThread, nullptr);
  EXPECT_EQ(comm_->FReceiveThread, nullptr);
  EXPECT_EQ(comm_->FReadEvent, 0u);
  EXPECT_FALSE(device_->IsOpen());
}

// Each of these calls must see the closed port and return before touching the driver.
TEST_F(CommXClose, OnAClosedPortCallsNothingAndDoesNotPause) {
  OpenPort();
  comm_->Close();
  device_->ClearCalls();
  // Made long on purpose: a single hand-over pause of 100 ms would break the 50 ms limit below.
  comm_hooks::pauses.handOverMs = 100;
  const auto start = Clock::now();
  comm_->Close();
  comm_->PurgeTrans();
  comm_->PurgeReceive();
  comm_->SetRTS(true);
  comm_->SetDTR(true);
  EXPECT_EQ(comm_->InQueCount(), 0);
  EXPECT_LT(MillisecondsSince(start), 50);
  EXPECT_TRUE(device_->Calls().empty());
}

TEST_F(CommXClose, WithTheRealPausesReturnsSoonAndTheThreadsFreeThemselvesLater) {
  // Puts back the saved pauses at once; the reset in TearDown then finds nothing left to do.
  pauses_.reset();  // the component's own pauses
  const int threadsBefore = TThread::LiveThreadCount();
  auto start = Clock::now();
  OpenPort();
  EXPECT_GE(MillisecondsSince(start), 95);
  // One transmit thread and one watcher belong to each open port.
  EXPECT_EQ(TThread::LiveThreadCount(), threadsBefore + 2);

  start = Clock::now();
  comm_->Close();
  const long long closeMs = MillisecondsSince(start);
  EXPECT_GE(closeMs, 195);
  EXPECT_LT(closeMs, 700);
  // Both threads have left their loops but still pause before freeing themselves.
  EXPECT_EQ(TThread::LiveThreadCount(), threadsBefore + 2);
  TThread::WaitForSelfFreeingThreads();
  // `start` still marks the beginning of Close, so this time covers the closing and the threads'
  // final pauses together.
  EXPECT_GE(MillisecondsSince(start), 900);
  EXPECT_EQ(TThread::LiveThreadCount(), threadsBefore);
}

// The destructor must take the same path as Close: DTR is dropped first and the handle is closed
// exactly once.
TEST_F(CommXClose, DestroyingAnOpenComponentClosesThePort) {
  OpenPort();
  device_->ClearCalls();
  comm_.reset();
  EXPECT_FALSE(device_->IsOpen());
  EXPECT_EQ(device_->CountOf(Kind::CloseHandle), 1u);
  EXPECT_EQ(device_->CallsOf(Kind::EscapeCommFunction).front().value, CLRDTR);
}

TEST_F(CommXClose, LineControlReachesTheDriverWhileOpen) {
  OpenPort();
  // The two states are those after the call, and each row builds on the one before. Both lines are
  // up after opening, then go to off/on, off/off, on/off and on/on, so the rows cannot be
  // reordered freely.
  const struct {
    std::function<void()> call;
    DWORD function;
    bool rts, dtr;
  } steps[] = {
      {[&] { comm_->SetRTS(false); }, CLRRTS, false, true},
      {[&] { comm_->SetDTR(false); }, CLRDTR, false, false},
      {[&] { comm_->SetRTS(true); }, SETRTS, true, false},
      {[&] { comm_->SetDTR(true); }, SETDTR, true, true},
  };
  for (const auto& step : steps) {
    SCOPED_TRACE(step.function);
    device_->ClearCalls();
    step.call();
    const auto escapes = device_->CallsOf(Kind::EscapeCommFunction);
    // One call must give exactly one driver call, with no step for the other line.
    ASSERT_EQ(escapes.size(), 1u);
    EXPECT_EQ(escapes[0].value, step.function);
    EXPECT_EQ(device_->Rts(), step.rts);
    EXPECT_EQ(device_->Dtr(), step.dtr);
  }
}

TEST_F(CommXClose, PurgesAndQueueCountWhileOpen) {
  OpenPort();
  device_->Receive("abcd");
  // The bytes are left unread, so that PurgeReceive has something to discard.
  EXPECT_TRUE(PumpUntil([&] { return comm_->InQueCount() == 4; }));
  comm_->PurgeReceive();
  EXPECT_EQ(comm_->InQueCount(), 0);
  device_->ClearCalls();
  comm_->PurgeTrans();  // nothing queued: one discard, then done
  EXPECT_GE(device_->CountOf(Kind::PurgeComm), 1u);
  EXPECT_EQ(comm_->PendingBytes(), 0);
  EXPECT_FALSE(comm_->FTransThread->FHoldWrites.load());
}

// ---- The notification window ------------------------------------------------

class CommXNotifications : public CommFixture {};

TEST_F(CommXNotifications, ReceiveWithAnEmptyQueueRaisesNothing) {
  OpenPort();
  RecordEvents();
  // A message sent to a window of the same thread is handled before SendMessage returns, so the
  // check needs no pumping.
  SendMessageA(comm_->FWindowHandle, WM_COMMRECEIVE, 0, 0);
  EXPECT_TRUE(events_.empty());

  device_->Receive("xyz");
  ASSERT_TRUE(PumpUntil([&] { return !events_.empty(); }));
  EXPECT_EQ(events_[0].kind, CommEventRecord::Receive);
  EXPECT_EQ(events_[0].value, 3);
  EXPECT_EQ(events_[0].sender, comm_.get());
}

// Sends the three report messages by hand and checks which event each raises and with what value.
// Receive takes its size from the input queue and not from the message: with "q" unread it reports
// 1 although lParam is 0.
TEST_F(CommXNotifications, EachReportBecomesItsEvent) {
  OpenPort();
  RecordEvents();
  device_->Receive("q");  // so that WM_COMMRECEIVE has something to report
  PumpUntil([&] { return !events_.empty(); });
  // Drops the event the watcher raised for "q" itself, so that each row sees only its own.
  events_.clear();
  const struct {
    UINT message;
    LPARAM lParam;
    CommEventRecord::Kind kind;
    int value;
  } cases[] = {
      {WM_COMMRECEIVE, 0, CommEventRecord::Receive, 1},
      {WM_COMMBREAK, EV_BREAK, CommEventRecord::Break, 0},
      {WM_COMMERROR, CE_FRAME | CE_OVERRUN, CommEventRecord::Error, CE_FRAME | CE_OVERRUN},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    events_.clear();
    SendMessageA(comm_->FWindowHandle, c.message, 0, c.lParam);
    ASSERT_EQ(events_.size(), 1u);
    EXPECT_EQ(events_[0].kind, c.kind);
    EXPECT_EQ(events_[0].value, c.value);
    EXPECT_EQ(events_[0].sender, comm_.get());
  }
  // Other messages are not acted upon.
  events_.clear();
  // The number after the error message is none of the three reports and must be ignored.
  SendMessageA(comm_->FWindowHandle, WM_COMMERROR + 1, 0, 0);
  EXPECT_TRUE(events_.empty());
}

// The window still exists after Close, so late reports can reach it and must be dropped there. "q"
// is received without pumping, which may also leave a real report from the watcher under way.
TEST_F(CommXNotifications, ReportsAfterCloseRaiseNoEvent) {
  OpenPort();
  RecordEvents();
  device_->Receive("q");
  comm_->Close();
  for (UINT message : {WM_COMMRECEIVE, WM_COMMBREAK, WM_COMMERROR}) {
    // Both routes are tried: the sent message is handled at once, the posted one only in the
    // pumping below.
    SendMessageA(comm_->FWindowHandle, message, 0, CE_FRAME);
    PostMessageA(comm_->FWindowHandle, message, 0, CE_FRAME);
  }
  PumpFor(std::chrono::milliseconds(20));
  EXPECT_TRUE(events_.empty());
}

TEST_F(CommXNotifications, CloseWhileTheWatcherWaitsToReportEndsCleanly) {
  OpenPort();
  RecordEvents();
  const ResourceCounts before = ResourceCounts::Now();
  // The watcher sends its report and blocks until the main thread handles it;
  // Close must let it go rather than wait for it forever.
  device_->Receive("abc");
  device_->ReceiveLineErrors(CE_RXPARITY);
  ASSERT_TRUE(device_->WaitForCalls(Kind::ClearCommError, 1));
  // The call awaited above shows that the watcher has woken; the short sleep lets it go on to the
  // send in which it blocks.
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  comm_->Close();
  EXPECT_TRUE(events_.empty());  // dropped: the port was closing
  TThread::WaitForSelfFreeingThreads();
  EXPECT_EQ(TThread::LiveThreadCount(), before.threads - 2);
}

TEST_F(CommXNotifications, LineEventsBecomeEventsAndUnreportedBitsStaySilent) {
  using K = CommEventRecord::Kind;
  // `errorValue` is compared only in rows that expect an error event and is 0 in the others.
  const struct {
    const char* name;
    std::function<void(FakeCommDevice&)> inject;
    std::vector<K> kinds;
    int errorValue;
  } cases[] = {
      {"break", [](FakeCommDevice& d) { d.ReceiveBreak(); }, {K::Break}, 0},
      {"framing", [](FakeCommDevice& d) { d.ReceiveLineErrors(CE_FRAME); }, {K::Error}, CE_FRAME},
      {"overrun and parity",
       [](FakeCommDevice& d) { d.ReceiveLineErrors(CE_OVERRUN | CE_RXPARITY); }, {K::Error},
       CE_OVERRUN | CE_RXPARITY},
      // A queue overflow is cleared with the next wake's errors but never reported.
      {"queue overflow",
       [](FakeCommDevice& d) {
         // The overflow alone would raise no event to wait for, so a byte follows it. The single
         // Receive then shows that the wake was handled, and an error event beside it would fail
         // the count.
         d.ReceiveLineErrors(CE_RXOVER);
         d.Receive("b");
       },
       {K::Receive}, 0},
  };
  OpenPort();
  RecordEvents();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    events_.clear();
    c.inject(*device_);
    ASSERT_TRUE(PumpUntil([&] { return events_.size() >= c.kinds.size(); }));
    // The wait above ends as soon as enough events are there; this catches one too many.
    PumpFor(std::chrono::milliseconds(20));
    ASSERT_EQ(events_.size(), c.kinds.size());
    for (std::size_t i = 0; i < c.kinds.size(); ++i) EXPECT_EQ(events_[i].kind, c.kinds[i]);
    if (c.kinds[0] == K::Error) {
      EXPECT_EQ(events_[0].value, c.errorValue);
    }
  }
}

// ---- Threads that cannot make their events ----------------------------------

TEST_F(CommXNotifications, TransmitThreadWithoutEventsRefusesWritesAndLeaksNothing) {
  // Taken before the port is opened, so the counts after closing must be equal and not two threads
  // lower.
  const ResourceCounts before = ResourceCounts::Now();
  // Set before opening, because the thread tries to make its events when it starts.
  comm_hooks::faults.failTransEvents = true;
  OpenPort();
  // The thread gives up at once; wait until it has.
  ASSERT_TRUE(PumpUntil(
      [&] { return WaitForSingleObject(comm_->FTransLoopLeft, 0) == WAIT_OBJECT_0; }));
  const std::string data(5000, 'w');
  // Three blocks' worth of data: the refusal must leave none of them allocated or counted.
  EXPECT_FALSE(comm_->Write(data.data(), static_cast<int>(data.size())));
  EXPECT_EQ(comm_->PendingBlocks(), 0);
  EXPECT_EQ(device_->CountOf(Kind::WriteFile), 0u);
  // Reading does not need the transmit thread.
  device_->Receive("r");
  EXPECT_EQ(comm_->ReadByte(), 'r');
  comm_->Close();
  TThread::WaitForSelfFreeingThreads();
  const ResourceCounts after = ResourceCounts::Now();
  EXPECT_EQ(after.threads, before.threads);
  EXPECT_EQ(after.handles, before.handles);
  EXPECT_EQ(after.blocks, before.blocks);
}

// Without its events the watcher cannot report, but reading, writing and closing must work all the
// same.
TEST_F(CommXNotifications, WatcherWithoutEventsStillLetsThePortWorkAndClose) {
  const ResourceCounts before = ResourceCounts::Now();
  comm_hooks::faults.failReceiveEvents = true;
  OpenPort();
  RecordEvents();
  device_->Receive("z");
  EXPECT_EQ(comm_->ReadByte(), 'z');
  EXPECT_TRUE(events_.empty());  // no watcher, no reports
  EXPECT_TRUE(comm_->Write("ok", 2));
  EXPECT_TRUE(PumpUntil([&] { return device_->Written() == "ok"; }));
  const auto start = Clock::now();
  comm_->Close();
  // Close must not sit waiting for a watcher that has already given up.
  EXPECT_LT(MillisecondsSince(start), 500);
  TThread::WaitForSelfFreeingThreads();
  const ResourceCounts after = ResourceCounts::Now();
  EXPECT_EQ(after.threads, before.threads);
  EXPECT_EQ(after.handles, before.handles);
}

}  // namespace
