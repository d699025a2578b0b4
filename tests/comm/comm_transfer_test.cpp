// Write and the transmit thread; Read and ReadByte.
#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>

#include "comm_test_support.h"
#include "platform/vcl/thread.h"
#include "platform/win32/handles.h"

namespace {

using Kind = CommCallKind;
using Clock = std::chrono::steady_clock;

// The letters repeat every 23 bytes, from 'A' to 'W'. Since 2048 % 23 is 1, the second full block
// starts with 'B' and the third with 'C', so swapped or repeated blocks show up in a comparison.
std::string Pattern(std::size_t size) {
  std::string data(size, '\0');
  for (std::size_t i = 0; i < size; ++i) data[i] = static_cast<char>('A' + i % 23);
  return data;
}

class CommXWrite : public CommFixture {};

TEST_F(CommXWrite, RefusesWhatItCannotQueue) {
  const std::string data = "abc";
  // Size 0 is done at once, open or not.
  EXPECT_TRUE(comm_->Write(data.data(), 0));
  // A null buffer is accepted here because the size of 0 settles the call first.
  EXPECT_TRUE(comm_->Write(nullptr, 0));
  EXPECT_FALSE(comm_->Write(data.data(), 3));  // closed
  OpenPort();
  // Counted with the port open, so that a difference later can only come from the refused writes.
  const std::size_t blocks = LiveGlobalBlockCount();
  const struct {
    const char* name;
    int bufLenTrans;
    const void* buffer;
    int size;
  } cases[] = {
      {"null buffer", 2048, nullptr, 3},
      {"negative size", 2048, data.data(), -1},
      {"block size 0", 0, data.data(), 3},
      {"negative block size", -5, data.data(), 3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The first two rows keep the default block size and skip the setter; the last two store 0 and
    // -5 and leave them in place until the end of the loop.
    if (c.bufLenTrans != comm_->BufLenTrans()) {
      device_->FailSetupComm(false);
      try {
        comm_->SetBufLenTrans(c.bufLenTrans);
      } catch (const ECommError&) {
        // The fake may refuse the driver queue size; the stored value is what matters.
      }
    }
    EXPECT_FALSE(comm_->Write(c.buffer, c.size));
    EXPECT_EQ(comm_->PendingBlocks(), 0);
    EXPECT_EQ(comm_->PendingBytes(), 0);
    EXPECT_EQ(LiveGlobalBlockCount(), blocks);
  }
  // Gives the transmit thread time to write anything that was queued by mistake before the calls
  // are counted.
  PumpFor(std::chrono::milliseconds(20));
  EXPECT_EQ(device_->CountOf(Kind::WriteFile), 0u);
  // The component refused on its own: with a usable block size it writes.
  comm_->SetBufLenTrans(2048);
  EXPECT_TRUE(comm_->Write(data.data(), 3));
  EXPECT_TRUE(PumpUntil([&] { return device_->Written() == data; }));
}

// Checks both the counters and the cutting: 5000 bytes with a block size of 2048 give blocks of
// 2048, 2048 and 904 bytes.
TEST_F(CommXWrite, CutsTheBytesIntoBlocksAndCountsThem) {
  OpenPort();
  // The stall must come before Write, or blocks could be finished and counted off before the
  // counters are read.
  device_->StallWrites();
  const std::string data = Pattern(2048 + 2048 + 904);
  EXPECT_TRUE(comm_->Write(data.data(), static_cast<int>(data.size())));
  // Nothing is finished while the first write stalls: all three are counted.
  EXPECT_EQ(comm_->PendingBytes(), 5000);
  EXPECT_EQ(comm_->PendingBlocks(), 3);

  device_->ReleaseWrites();
  ASSERT_TRUE(PumpUntil([&] { return comm_->PendingBlocks() == 0; }));
  EXPECT_EQ(comm_->PendingBytes(), 0);
  EXPECT_EQ(device_->Written(), data);
  const auto writes = device_->CallsOf(Kind::WriteFile);
  ASSERT_EQ(writes.size(), 3u);
  const DWORD sizes[] = {2048, 2048, 904};
  // Runs through 0, 2048 and 4096, so each record is compared with its own slice of the data and
  // the order is checked as well.
  std::size_t offset = 0;
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(writes[i].value, sizes[i]);
    EXPECT_EQ(writes[i].data, data.substr(offset, sizes[i]));
    offset += sizes[i];
  }
}

TEST_F(CommXWrite, WaitsWhile32BlocksAreQueued) {
  // With one byte per block, 32 bytes are enough to fill the queue.
  comm_->SetBufLenTrans(1);
  OpenPort();
  device_->StallWrites();
  const std::string data = Pattern(32);
  // 31 queued and one more: no wait, 32 counted.
  ASSERT_TRUE(comm_->Write(data.data(), 31));
  ASSERT_TRUE(comm_->Write(data.data() + 31, 1));
  EXPECT_EQ(comm_->PendingBlocks(), 32);

  std::atomic<bool> writeReturned{false};
  std::atomic<bool> returnedBeforeRelease{false};
  // Write holds up the main thread, so the release has to come from another one. A Write that did
  // not wait would return long before the 150 ms are over and set the flag in time to be seen.
  std::thread releaser([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    // Sampled before the release; afterwards Write may return at once and the flag would prove
    // nothing.
    returnedBeforeRelease = writeReturned.load();
    device_->ReleaseWrites();
  });
  const std::string more = "xyz";
  const bool written = comm_->Write(more.data(), 3);
  writeReturned = true;
  releaser.join();
  EXPECT_TRUE(written);
  EXPECT_FALSE(returnedBeforeRelease) << "Write queued a 33rd block";
  ASSERT_TRUE(PumpUntil([&] { return comm_->PendingBlocks() == 0; }));
  EXPECT_EQ(device_->Written(), data + more);
}

// With 40 one-byte blocks and room for 32, Write cannot finish while the line is stalled. It has
// to wait for room, and it handles messages during that wait.
TEST_F(CommXWrite, CloseDuringTheWaitForRoomMakesWriteFail) {
  comm_->SetBufLenTrans(1);
  OpenPort();
  const ResourceCounts before = ResourceCounts::Now();
  device_->StallWrites();
  const std::string data = Pattern(40);
  // A posted message that a handler turns into Close, handled in Write's wait.
  const HWND closer = CreateMessageWindow([&](HWND, UINT, WPARAM, LPARAM) -> LRESULT {
    comm_->Close();
    return 0;
  });
  // Posted before Write starts, so the message is already in the queue when the wait begins.
  PostMessageA(closer, WM_USER, 0, 0);
  EXPECT_FALSE(comm_->Write(data.data(), 40));
  EXPECT_EQ(comm_->Handle(), INVALID_HANDLE_VALUE);
  DestroyWindow(closer);
  // Blocks are counted once the threads are gone, when no thread can still be holding one.
  TThread::WaitForSelfFreeingThreads();
  // Every queued block was freed; only the bytes taken before were written.
  EXPECT_EQ(LiveGlobalBlockCount(), before.blocks);
  // How many bytes got through depends on timing, so only the upper limit is checked.
  EXPECT_LT(device_->Written().size(), 40u);
}

// WriteWithin, with the queue full and the line stuck: it gives up after its
// wait, runs no posted message meanwhile, and queues once a block is
// counted off within the wait.
TEST_F(CommXWrite, WriteWithinWaitsAtMostItsTimeAndRunsNoHandler) {
  // One round of the loop: how long WriteWithin may wait, when the line is released, and whether
  // the extra byte should be queued.
  struct Case {
    const char* name;
    int waitMs;
    int releaseAfterMs;  // -1: the line stays stuck
    bool queued;
  };
  const Case cases[] = {
      {"no wait, queue full", 0, -1, false},
      {"a short wait, line stuck", 200, -1, false},
      {"room comes within the wait", 3000, 100, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    comm_->SetBufLenTrans(1);
    OpenPort();
    // The same device serves all rows and keeps its output, so each row compares only what was
    // added. The rows start at 0, 32 and 64 bytes, and the last adds 33 because its "x" is queued.
    const std::size_t writtenBefore = device_->Written().size();
    device_->StallWrites();
    const std::string data = Pattern(32);
    // The queue is empty and takes exactly these 32 blocks, so no waiting time is needed.
    ASSERT_TRUE(comm_->WriteWithin(data.data(), 32, 0));
    EXPECT_EQ(comm_->PendingBlocks(), 32);

    bool handlerRan = false;
    const HWND poster = CreateMessageWindow([&](HWND, UINT, WPARAM, LPARAM) -> LRESULT {
      handlerRan = true;
      return 0;
    });
    // Must be in the queue before the timed call; only then does an unset `handlerRan` show that
    // WriteWithin left messages alone.
    PostMessageA(poster, WM_USER, 0, 0);
    std::thread releaser;
    if (c.releaseAfterMs >= 0) {
      releaser = std::thread([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(c.releaseAfterMs));
        device_->ReleaseWrites();
      });
    }
    const auto start = Clock::now();
    const bool queued = comm_->WriteWithin("x", 1, c.waitMs);
    const auto took = Clock::now() - start;
    // The thread is started only in the row with a release, and joining one that was never started
    // would throw.
    if (releaser.joinable()) releaser.join();
    EXPECT_EQ(queued, c.queued);
    EXPECT_FALSE(handlerRan) << "a posted message was handled inside WriteWithin";
    if (!c.queued) {
      // A refusal must use up the whole wait, 0 ms in the first row and 200 ms in the second.
      EXPECT_GE(took, std::chrono::milliseconds(c.waitMs));
      EXPECT_EQ(comm_->PendingBlocks(), 32) << "the refused byte was queued";
    }
    // Frees the line in the two rows where it stayed stuck, so that the queue can drain before the
    // port is closed.
    device_->ReleaseWrites();
    ASSERT_TRUE(PumpUntil([&] { return comm_->PendingBlocks() == 0; }));
    EXPECT_EQ(device_->Written().substr(writtenBefore), c.queued ? data + "x" : data);
    EXPECT_TRUE(handlerRan);  // the message waited for the loop
    DestroyWindow(poster);
    // Each row opens the port afresh, so it has to be closed here.
    comm_->Close();
  }
}

// While the hold flag is set, the thread still takes blocks off the queue, frees them and lowers
// the counters, but writes nothing. The half-duplex mode is chosen so that a burst begun by
// mistake would show as an RTS step.
TEST_F(CommXWrite, HeldBlocksAreFreedUnwrittenAndCountedOff) {
  comm_->SetFlowCtrl(cfcHalfHigh);
  OpenPort();
  const std::size_t blocks = LiveGlobalBlockCount();
  // Opening the port makes driver calls of its own, which would spoil the zero counts below.
  device_->ClearCalls();
  comm_->FTransThread->FHoldWrites = true;
  const std::string data = Pattern(5000);
  ASSERT_TRUE(comm_->Write(data.data(), 5000));
  ASSERT_TRUE(PumpUntil([&] { return comm_->PendingBlocks() == 0; }));
  EXPECT_EQ(comm_->PendingBytes(), 0);
  EXPECT_EQ(LiveGlobalBlockCount(), blocks);
  EXPECT_TRUE(device_->Written().empty());
  EXPECT_EQ(device_->CountOf(Kind::WriteFile), 0u);
  EXPECT_EQ(device_->CountOf(Kind::EscapeCommFunction), 0u);  // no RTS step for them
  comm_->FTransThread->FHoldWrites = false;
}

TEST_F(CommXWrite, CloseWithBlocksQueuedFreesThemAll) {
  OpenPort();
  const ResourceCounts before = ResourceCounts::Now();
  device_->StallWrites();
  // 40960 bytes make 20 blocks, below the limit of 32, so Write returns without waiting even
  // though the line is stalled.
  const std::string data = Pattern(20 * 2048);
  ASSERT_TRUE(comm_->Write(data.data(), static_cast<int>(data.size())));
  // Makes sure that Close meets one block at the device and the rest still in the queue.
  ASSERT_TRUE(device_->WaitUntilWritePending());
  comm_->Close();
  TThread::WaitForSelfFreeingThreads();
  EXPECT_EQ(LiveGlobalBlockCount(), before.blocks);
  // The earlier count was taken with the port open, so it includes the transmit thread and the
  // watcher.
  EXPECT_EQ(TThread::LiveThreadCount(), before.threads - 2);
  // At most the stalled block reached the device, never a block twice.
  EXPECT_LE(device_->CountOf(Kind::WriteFile), 1u);
}

// Posts two messages that are not transmit requests to the thread's queue, between two ordinary
// writes. The thread must drop them and must not treat their parameters as a block to write or
// free.
TEST_F(CommXWrite, OtherThreadMessagesAreRemovedAndTheirParametersLeftAlone) {
  OpenPort();
  // A first write makes sure the thread's queue exists.
  ASSERT_TRUE(comm_->Write("a", 1));
  ASSERT_TRUE(PumpUntil([&] { return device_->Written() == "a"; }));
  // GMEM_FIXED memory has its address as its handle, so the value posted below would be a valid
  // argument for GlobalFree.
  HGLOBAL foreign = GlobalAlloc(GMEM_FIXED, 16);
  const DWORD thread = comm_->FTransThread->ThreadID();
  ASSERT_TRUE(PostThreadMessageA(thread, WM_COMMTRANS + 1, 16, reinterpret_cast<LPARAM>(foreign)));
  ASSERT_TRUE(PostThreadMessageA(thread, WM_NULL, 16, reinterpret_cast<LPARAM>(foreign)));
  // Queued behind the two other messages, so once "b" has been written both of them have been
  // taken off the queue.
  ASSERT_TRUE(comm_->Write("b", 1));
  ASSERT_TRUE(PumpUntil([&] { return device_->Written() == "ab"; }));
  EXPECT_EQ(device_->CountOf(Kind::WriteFile), 2u);
  EXPECT_EQ(comm_->PendingBlocks(), 0);
  // GlobalFree returns null on success, which here means that the block was still allocated.
  EXPECT_EQ(GlobalFree(foreign), nullptr) << "the thread freed a block that was not its own";
}

// ---- Failed writes ------------------------------------------------------------

struct FailedWriteCase {
  // `ceBits` are the errors the device gives for a failed write; `reported` is what should be left
  // of them in OnError.
  const char* name;
  DWORD ceBits;
  int reported;  // 0: no OnError
};
// GoogleTest finds this by its name and prints the case name instead of the raw bytes of the
// struct.
void PrintTo(const FailedWriteCase& c, std::ostream* os) { *os << c.name; }

class CommXFailedWrite : public CommFixture, public ::testing::WithParamInterface<FailedWriteCase> {};

// Two blocks fail, so two events are expected, each with the bits left after masking. CE_FRAME
// with CE_TXFULL arrives as CE_FRAME alone, and CE_TXFULL on its own raises no event.
TEST_P(CommXFailedWrite, ReportsTheMaskedBitsOncePerBlock) {
  const FailedWriteCase c = GetParam();
  OpenPort();
  RecordEvents();
  const std::size_t blocks = LiveGlobalBlockCount();
  device_->FailWrites(c.ceBits);
  const std::string data = Pattern(2 * 2048);
  ASSERT_TRUE(comm_->Write(data.data(), static_cast<int>(data.size())));
  ASSERT_TRUE(PumpUntil([&] { return comm_->PendingBlocks() == 0; }));
  // Leaves time for a surplus report, which would otherwise arrive unseen after the checks.
  PumpFor(std::chrono::milliseconds(20));
  EXPECT_EQ(comm_->PendingBytes(), 0);
  EXPECT_EQ(LiveGlobalBlockCount(), blocks);
  EXPECT_EQ(device_->CountOf(Kind::WriteFile), 2u);  // never written twice
  if (c.reported == 0) {
    EXPECT_TRUE(events_.empty());
  } else {
    ASSERT_EQ(events_.size(), 2u);
    for (const auto& event : events_) {
      EXPECT_EQ(event.kind, CommEventRecord::Error);
      EXPECT_EQ(event.value, c.reported);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Bits, CommXFailedWrite,
    ::testing::Values(FailedWriteCase{"framing", CE_FRAME | CE_TXFULL, CE_FRAME},
                      FailedWriteCase{"overrun", CE_OVERRUN, CE_OVERRUN},
                      FailedWriteCase{"queue full only", CE_TXFULL, 0}),
    [](const auto& info) {
      // GoogleTest does not accept spaces in parameter names, so "queue full only" becomes
      // "queue_full_only".
      std::string name = info.param.name;
      for (char& ch : name) if (ch == ' ') ch = '_';
      return name;
    });

TEST_F(CommXWrite, PurgeAndAFailedWriteReportNeverWaitOnEachOther) {
  OpenPort();
  RecordEvents();
  const std::size_t blocks = LiveGlobalBlockCount();
  device_->FailWrites(CE_FRAME);
  // Six blocks, so that more are waiting behind the first failure when the purge begins.
  const std::string data = Pattern(6 * 2048);
  ASSERT_TRUE(comm_->Write(data.data(), static_cast<int>(data.size())));
  // The thread reports its first failure and blocks until the main thread
  // handles the report; the purge, on the main thread, waits for the rest.
  ASSERT_TRUE(device_->WaitForCalls(Kind::WriteFile, 1));
  comm_->PurgeTrans();
  EXPECT_EQ(comm_->PendingBytes(), 0);
  EXPECT_EQ(comm_->PendingBlocks(), 0);
  EXPECT_EQ(LiveGlobalBlockCount(), blocks);
  // The hold must be lifted again after a purge, or later writes would be freed unwritten.
  EXPECT_FALSE(comm_->FTransThread->FHoldWrites.load());
  // The same in Close, with the reports dropped.
  device_->ClearCalls();
  ASSERT_TRUE(comm_->Write(data.data(), static_cast<int>(data.size())));
  ASSERT_TRUE(device_->WaitForCalls(Kind::WriteFile, 1));
  const auto start = Clock::now();
  comm_->Close();
  // A Close that waited for a report which only this thread can handle would never get here in
  // time.
  EXPECT_LT(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count(),
            500);
  TThread::WaitForSelfFreeingThreads();
  EXPECT_EQ(LiveGlobalBlockCount(), blocks);
}

// ---- RTS in the half-duplex modes ---------------------------------------------

// Timestamps the device's calls as they appear, from a thread of its own.
class CallTimeline {
 public:
  struct Entry {
    CommCall call;
    Clock::time_point at;
  };
  explicit CallTimeline(FakeCommDevice& device) : FDevice(device), FThread([this] { Run(); }) {}
  ~CallTimeline() { Stop(); }
  // Copies nothing more after the flag is seen, so a call made since the last round is not
  // recorded. Let the device come to rest before stopping. A second call does no harm, which the
  // destructor relies on.
  void Stop() {
    FStop = true;
    if (FThread.joinable()) FThread.join();
  }
  std::vector<Entry> Entries() {
    std::lock_guard<std::mutex> guard(FLock);
    return FEntries;
  }

 private:
  void Run() {
    // Number of device records already copied. It relies on the device's list only growing, so
    // ClearCalls must not run while a timeline does.
    std::size_t seen = 0;
    while (!FStop) {
      const std::vector<CommCall> calls = FDevice.Calls();
      // Taken after the copy, so a timestamp may be late but never earlier than the call it
      // belongs to.
      const auto now = Clock::now();
      {
        std::lock_guard<std::mutex> guard(FLock);
        for (; seen < calls.size(); ++seen) FEntries.push_back({calls[seen], now});
      }
      std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
  }
  FakeCommDevice& FDevice;
  std::atomic<bool> FStop{false};
  std::mutex FLock;
  std::vector<Entry> FEntries;
  // Declared last because members are built in this order: the thread starts running at once and
  // needs the flag, the lock and the list to exist.
  std::thread FThread;
};

// `escapes` holds the RTS steps before and after the burst, and `rtsAfter` the line's state when
// all is done.
struct RtsCase {
  const char* name;
  TCommFlowCtrls flow;
  std::vector<DWORD> escapes;  // empty: RTS untouched
  bool rtsAfter;
};
void PrintTo(const RtsCase& c, std::ostream* os) { *os << c.name; }

class CommXHalfDuplex : public CommFixture, public ::testing::WithParamInterface<RtsCase> {};

long long Ms(Clock::duration d) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(d).count();
}

// Writes 192 bytes as three blocks of 64 and checks from the timeline that the RTS steps enclose
// the whole burst, not each block, and keep their pauses.
TEST_P(CommXHalfDuplex, RaisesOrDropsRtsAroundABurstWithItsPauses) {
  const RtsCase c = GetParam();
  comm_->SetFlowCtrl(c.flow);
  comm_->SetBufLenTrans(64);  // small records: the timeline copies them often
  OpenPort();
  // Done before the timeline starts, since it counts on a list that only grows.
  device_->ClearCalls();
  CallTimeline timeline(*device_);
  const std::string data = Pattern(64 * 3);
  // Taken before Write, so the pauses measured from it can come out too long but not too short.
  const auto written = Clock::now();
  ASSERT_TRUE(comm_->Write(data.data(), static_cast<int>(data.size())));
  // The counter alone is not enough: the closing RTS step must have been made too. Without steps
  // the second condition holds from the start.
  ASSERT_TRUE(PumpUntil([&] {
    return comm_->PendingBlocks() == 0 &&
           device_->CountOf(Kind::EscapeCommFunction) == c.escapes.size();
  }));
  PumpFor(std::chrono::milliseconds(40));  // nothing more follows
  timeline.Stop();

  // Other driver calls may fall in between, so only writes and RTS steps are kept for the order
  // check.
  std::vector<CallTimeline::Entry> steps;
  for (const auto& entry : timeline.Entries()) {
    if (entry.call.kind == Kind::EscapeCommFunction || entry.call.kind == Kind::WriteFile) {
      steps.push_back(entry);
    }
  }
  if (c.escapes.empty()) {
    ASSERT_EQ(steps.size(), 3u);
    for (const auto& step : steps) EXPECT_EQ(step.call.kind, Kind::WriteFile);
    EXPECT_LT(Ms(steps[0].at - written), 90) << "no pause before the burst";
  } else {
    // Step, three writes back to back, step.
    ASSERT_EQ(steps.size(), 5u);
    EXPECT_EQ(steps[0].call.kind, Kind::EscapeCommFunction);
    EXPECT_EQ(steps[0].call.value, c.escapes[0]);
    for (int i = 1; i <= 3; ++i) EXPECT_EQ(steps[i].call.kind, Kind::WriteFile);
    EXPECT_EQ(steps[4].call.kind, Kind::EscapeCommFunction);
    EXPECT_EQ(steps[4].call.value, c.escapes[1]);
    // Calls are timestamped when seen, never before they happen: measured
    // from the moment of the Write, 100 ms pass before the first step and
    // 100 + 10 + 20 ms before the last.
    EXPECT_GE(Ms(steps[0].at - written), 90);
    // Both limits lie a little under the nominal times, 90 for 100 ms and 125 for 130 ms, to allow
    // for timer rounding.
    EXPECT_GE(Ms(steps[4].at - written), 125);
  }
  EXPECT_EQ(device_->Rts(), c.rtsAfter);
  EXPECT_EQ(device_->Written(), data);
}

// HalfHigh raises RTS for the burst and drops it afterwards, and HalfLow does the reverse. The
// other two modes leave it raised, as it was after opening.
INSTANTIATE_TEST_SUITE_P(
    Modes, CommXHalfDuplex,
    ::testing::Values(RtsCase{"HalfHigh", cfcHalfHigh, {SETRTS, CLRRTS}, false},
                      RtsCase{"HalfLow", cfcHalfLow, {CLRRTS, SETRTS}, true},
                      RtsCase{"None", cfcNone, {}, true},
                      RtsCase{"XonXoff", cfcXonXoff, {}, true}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- Read and ReadByte ----------------------------------------------------------

class CommXRead : public CommFixture {};

TEST_F(CommXRead, RefusesWithoutPortWatcherOrBuffer) {
  char buffer[4];
  EXPECT_EQ(comm_->Read(buffer, 4), -1);  // closed
  EXPECT_EQ(comm_->ReadByte(), -1);
  OpenPort();
  device_->Receive("data");
  EXPECT_EQ(comm_->Read(nullptr, 4), -1);
  EXPECT_EQ(comm_->Read(buffer, -1), -1);
  EXPECT_EQ(comm_->Read(buffer, 0), 0);
  // The pointer is taken away only for one call and put back at once, because the thread is still
  // running and Close needs the pointer to end it.
  TCommReceiveThread* watcher = comm_->FReceiveThread;
  comm_->FReceiveThread = nullptr;
  EXPECT_EQ(comm_->Read(buffer, 4), -1);
  comm_->FReceiveThread = watcher;
  // None of the calls so far may reach the driver, not even the one with size 0. The read below
  // then finds all four bytes still there.
  EXPECT_EQ(device_->CountOf(Kind::ReadFile), 0u);
  EXPECT_EQ(comm_->Read(buffer, 4), 4);
  EXPECT_EQ(std::string(buffer, 4), "data");
}

// The values from 0x80 up matter most: a sign-extended 0xFF would come back as -1, which is the
// result for no byte, instead of 255.
TEST_F(CommXRead, ReadByteGivesEveryByteValue) {
  OpenPort();
  const unsigned char bytes[] = {0x00, 0x0D, 0x41, 0x7F, 0x80, 0xFE, 0xFF};
  for (unsigned char byte : bytes) {
    SCOPED_TRACE(static_cast<int>(byte));
    device_->Receive(std::string(1, static_cast<char>(byte)));
    EXPECT_EQ(comm_->ReadByte(), static_cast<int>(byte));
  }
}

TEST_F(CommXRead, WaitsForBytesThatArriveLater) {
  OpenPort();
  std::thread sender([&] {
    // Sending only once the read is pending makes sure that ReadByte really waits and does not
    // find the byte ready.
    ASSERT_TRUE(device_->WaitUntilReadPending());
    device_->Receive("\xFF");
  });
  EXPECT_EQ(comm_->ReadByte(), 255);
  sender.join();
}

// `size` is used by Read only, and `expected` is the return value: a byte count for Read, -1 for a
// ReadByte that gets nothing.
struct TimeOutCase {
  const char* name;
  std::string arriving;  // bytes that arrive before the time-out
  bool byReadByte;
  int size;
  int expected;
};
void PrintTo(const TimeOutCase& c, std::ostream* os) { *os << c.name; }

class CommXReadTimeOut : public CommFixture, public ::testing::WithParamInterface<TimeOutCase> {};

TEST_P(CommXReadTimeOut, EndsWithWhatHasArrived) {
  const TimeOutCase c = GetParam();
  OpenPort();
  // Waits for the pending read, delivers the partial data and only then lets the read time out, so
  // the bytes belong to the read that expires. With "ab" arriving for a size of 4, Read returns 2.
  std::thread expirer([&] {
    ASSERT_TRUE(device_->WaitUntilReadPending());
    if (!c.arriving.empty()) device_->Receive(c.arriving);
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    device_->ExpireRead();
  });
  char buffer[8] = {};
  const int result = c.byReadByte ? comm_->ReadByte() : comm_->Read(buffer, c.size);
  expirer.join();
  EXPECT_EQ(result, c.expected);
  // The two rows without data leave the buffer unused, so there is nothing to compare.
  if (c.expected > 0) {
    EXPECT_EQ(std::string(buffer, c.expected), c.arriving);
  }
}

INSTANTIATE_TEST_SUITE_P(Reads, CommXReadTimeOut,
                         ::testing::Values(TimeOutCase{"ReadByteNothing", "", true, 1, -1},
                                           TimeOutCase{"ReadNothing", "", false, 4, 0},
                                           TimeOutCase{"ReadPart", "ab", false, 4, 2}),
                         [](const auto& info) { return std::string(info.param.name); });

struct FailedReadCase {
  const char* name;
  bool pending;  // fails while pending, else at once
  DWORD ceBits;
  int reported;
};
void PrintTo(const FailedReadCase& c, std::ostream* os) { *os << c.name; }

class CommXFailedRead : public CommFixture, public ::testing::WithParamInterface<FailedReadCase> {};

// Covers a read that fails when it is started and one that fails while waiting. Both return -1,
// and any bits left after masking arrive as one error event.
TEST_P(CommXFailedRead, ReturnsMinusOneAndPostsTheMaskedBits) {
  const FailedReadCase c = GetParam();
  OpenPort();
  RecordEvents();
  std::thread failer;
  if (c.pending) {
    failer = std::thread([&] {
      ASSERT_TRUE(device_->WaitUntilReadPending());
      device_->FailReads(c.ceBits);
    });
  } else {
    // Set before the read begins, so the read fails without ever becoming pending.
    device_->FailReads(c.ceBits);
  }
  EXPECT_EQ(comm_->ReadByte(), -1);
  if (failer.joinable()) failer.join();
  // Comes after the join; released earlier, the reads could be set to fail again by the other
  // thread, and the final read would fail too.
  device_->ReleaseReads();
  // The report is posted: it arrives when messages are next processed.
  PumpFor(std::chrono::milliseconds(30));
  std::vector<CommEventRecord> errors;
  // Only error events count here; events of other kinds are ignored.
  for (const auto& e : events_) {
    if (e.kind == CommEventRecord::Error) errors.push_back(e);
  }
  if (c.reported == 0) {
    EXPECT_TRUE(errors.empty());
  } else {
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].value, c.reported);
  }
  // The port still reads afterwards.
  device_->Receive("k");
  EXPECT_EQ(comm_->ReadByte(), 'k');
}

// The masked cases are CE_BREAK and CE_RXOVER alone, which report nothing, and CE_RXPARITY with
// CE_RXOVER, which reports only the parity error.
INSTANTIATE_TEST_SUITE_P(
    Failures, CommXFailedRead,
    ::testing::Values(FailedReadCase{"AtOnceOverrun", false, CE_OVERRUN, CE_OVERRUN},
                      FailedReadCase{"AtOnceBreakOnly", false, CE_BREAK, 0},
                      FailedReadCase{"PendingParity", true, CE_RXPARITY | CE_RXOVER, CE_RXPARITY},
                      FailedReadCase{"PendingNothingReported", true, CE_RXOVER, 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(CommXRead, CloseFromAHandlerDuringTheWaitEndsTheRead) {
  OpenPort();
  const std::size_t handles = LiveHandleCount();
  const HWND closer = CreateMessageWindow([&](HWND, UINT, WPARAM, LPARAM) -> LRESULT {
    comm_->Close();
    return 0;
  });
  // Posts only after the read is pending, so that Close runs inside ReadByte's wait and not before
  // it.
  std::thread poster([&] {
    ASSERT_TRUE(device_->WaitUntilReadPending());
    PostMessageA(closer, WM_USER, 0, 0);
  });
  const auto start = Clock::now();
  EXPECT_EQ(comm_->ReadByte(), -1);
  poster.join();
  EXPECT_LT(Ms(Clock::now() - start), 2000);
  EXPECT_EQ(comm_->Handle(), INVALID_HANDLE_VALUE);
  EXPECT_FALSE(device_->ReadPending());
  DestroyWindow(closer);
  // The first count was taken with the port open, so closing must leave fewer handles.
  EXPECT_LT(LiveHandleCount(), handles);
}

}  // namespace
