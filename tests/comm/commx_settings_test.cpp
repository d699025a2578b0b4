// Settings, their mapping onto the driver, and what a failed Open leaves.
#include <algorithm>

#include "comm/comm_messages.h"
#include "comm_test_support.h"
#include "platform/vcl/thread.h"
#include "platform/win32/handles.h"

namespace {

using Kind = CommCallKind;

// Order and repeats are kept, so comparing the result with an expected list checks both the
// sequence and the number of calls.
std::vector<Kind> KindsOf(const std::vector<CommCall>& calls) {
  std::vector<Kind> kinds;
  for (const CommCall& call : calls) kinds.push_back(call.kind);
  return kinds;
}

// ---- Construction -----------------------------------------------------------

TEST(CommXConstruction, StartsClosedWithTheDefaults) {
  ProbeCommX comm(nullptr);
  EXPECT_EQ(comm.Handle(), 0xFFFFFFFFu);
  EXPECT_EQ(comm.PortNo(), 1);
  EXPECT_EQ(comm.BitRate(), 9600);
  EXPECT_EQ(comm.CharSize(), 8);
  EXPECT_EQ(comm.ParityBit(), cpbNone);
  EXPECT_EQ(comm.StopBit(), csb1);
  EXPECT_EQ(comm.FlowCtrl(), cfcRtsCts);
  EXPECT_EQ(comm.TimeOutTrans(), 3000);
  EXPECT_EQ(comm.TimeOutReceive(), 3000);
  EXPECT_EQ(comm.BufLenTrans(), 2048);
  EXPECT_EQ(comm.BufLenReceive(), 2048);
  // 28 is the size in bytes of the Win32 DCB. The length is filled in at construction, while the
  // rest of the record waits for Open; BaudRate, for one, is still 0 in a closed component.
  EXPECT_EQ(comm.FDCB.DCBlength, 28u);
  EXPECT_EQ(comm.FTransThread, nullptr);
  EXPECT_EQ(comm.FReceiveThread, nullptr);
  EXPECT_EQ(comm.FReadEvent, 0u);
  EXPECT_NE(comm.FWindowHandle, 0u);
  EXPECT_FALSE(comm.OnReceive());
  EXPECT_FALSE(comm.OnBreak());
  EXPECT_FALSE(comm.OnError());
  EXPECT_EQ(comm.InQueCount(), 0);
}

TEST(CommXConstruction, OwnerDestroysItAndDesignStateHasNoWindow) {
  TComponent form(nullptr);
  // The state has to be set on the owner before the component is built, because the constructor
  // decides about the window and takes the design state from its owner.
  form.ComponentState = csDesigning;
  // There is no delete here: the form owns the component and frees it when it goes out of scope.
  // Deleting it by hand as well would need the form's list to be updated first.
  auto* comm = new ProbeCommX(&form);
  EXPECT_EQ(comm->FWindowHandle, 0u);
  ASSERT_EQ(form.Components().size(), 1u);
  EXPECT_EQ(form.Components()[0], comm);
}

// ---- Setters while closed ---------------------------------------------------

struct RefusedSetting {
  const char* name;
  // Makes the fake device reject what `set` is about to ask for. The two must agree on the value,
  // or the driver would accept the setting and the row would test nothing.
  std::function<void(FakeCommDevice&)> refuse;
  std::function<void(TCommX&)> set;
  const char* message;
};

// Rows shared by the closed-setter test and, through OpenFailures, by the failing-Open test. The
// DCB rows refuse one particular value, such as 12345 baud; for FlowCtrl that is the flags word
// 0x1313 which cfcXonXoff produces. The time-out and buffer rows fail the whole driver call
// instead, whatever the value. Both time-outs share one message because one call carries them, and
// so do both buffer lengths.
std::vector<RefusedSetting> RefusedSettings() {
  return {
      {"BitRate", [](FakeCommDevice& d) { d.RefuseBaudRate(12345); },
       [](TCommX& c) { c.SetBitRate(12345); }, comm_messages::kBitRateFailed},
      {"CharSize", [](FakeCommDevice& d) { d.RefuseByteSize(5); },
       [](TCommX& c) { c.SetCharSize(5); }, comm_messages::kCharSizeFailed},
      {"ParityBit", [](FakeCommDevice& d) { d.RefuseParity(ODDPARITY); },
       [](TCommX& c) { c.SetParityBit(cpbOdd); }, comm_messages::kParityFailed},
      {"StopBit", [](FakeCommDevice& d) { d.RefuseStopBits(TWOSTOPBITS); },
       [](TCommX& c) { c.SetStopBit(csb2); }, comm_messages::kStopBitFailed},
      {"FlowCtrl", [](FakeCommDevice& d) { d.RefuseFlags(0x1313); },
       [](TCommX& c) { c.SetFlowCtrl(cfcXonXoff); }, comm_messages::kFlowCtrlFailed},
      {"TimeOutTrans", [](FakeCommDevice& d) { d.FailSetCommTimeouts(true); },
       [](TCommX& c) { c.SetTimeOutTrans(500); }, comm_messages::kTimeOutsFailed},
      {"TimeOutReceive", [](FakeCommDevice& d) { d.FailSetCommTimeouts(true); },
       [](TCommX& c) { c.SetTimeOutReceive(500); }, comm_messages::kTimeOutsFailed},
      {"BufLenTrans", [](FakeCommDevice& d) { d.FailSetupComm(true); },
       [](TCommX& c) { c.SetBufLenTrans(4096); }, comm_messages::kBufLenFailed},
      {"BufLenReceive", [](FakeCommDevice& d) { d.FailSetupComm(true); },
       [](TCommX& c) { c.SetBufLenReceive(4096); }, comm_messages::kBufLenFailed},
  };
}

class CommXSetters : public CommFixture {};

TEST_F(CommXSetters, WhileClosedTheyOnlyStoreEvenRefusedValues) {
  for (const RefusedSetting& setting : RefusedSettings()) {
    SCOPED_TRACE(setting.name);
    // Undoes the previous row's refusal so that each setter meets just its own. The SetupComm and
    // SetCommTimeouts failures are switches with their own resets.
    device_->ClearRefusals();
    device_->FailSetupComm(false);
    device_->FailSetCommTimeouts(false);
    setting.refuse(*device_);
    EXPECT_NO_THROW(setting.set(*comm_));
  }
  // The values from all the rows are still there together, since the loop uses one component and
  // none of the setters rolled its value back.
  EXPECT_EQ(comm_->BitRate(), 12345);
  EXPECT_EQ(comm_->CharSize(), 5);
  EXPECT_EQ(comm_->ParityBit(), cpbOdd);
  EXPECT_EQ(comm_->StopBit(), csb2);
  EXPECT_EQ(comm_->FlowCtrl(), cfcXonXoff);
  EXPECT_EQ(comm_->TimeOutTrans(), 500);
  EXPECT_EQ(comm_->TimeOutReceive(), 500);
  EXPECT_EQ(comm_->BufLenTrans(), 4096);
  EXPECT_EQ(comm_->BufLenReceive(), 4096);
  comm_->SetPortNo(3);
  EXPECT_EQ(comm_->PortNo(), 3);
  EXPECT_TRUE(device_->Calls().empty());
  EXPECT_EQ(comm_->FDCB.BaudRate, 0u);  // nothing reached the record either
}

// ---- Open failing at each step ----------------------------------------------

struct OpenFailure {
  const char* name;
  std::function<void(FakeCommDevice&, ProbeCommX&)> arrange;
  const char* message;
  // Also decides the expected OpenCount: 0 when CreateFileA itself fails, 1 when a later step
  // fails after the port was opened.
  bool portWasOpened;  // the device saw CreateFileA succeed
  // Stays 0 for the two thread failures, which are injected through hooks and are expected to
  // carry no system error.
  DWORD lastError = 0;  // the system's error the failure carries
};
// GoogleTest finds this overload by argument type and prints the row's name instead of the raw
// bytes of the struct.
void PrintTo(const OpenFailure& c, std::ostream* os) { *os << c.name; }

class CommXOpenFailure : public CommFixture, public ::testing::WithParamInterface<OpenFailure> {};

// Runs once per row of OpenFailures: arrange the cause, expect Open to raise, check that handle,
// threads and event are gone, then remove the cause and expect the same component to open. The
// last part shows that a failed Open leaves the object reusable.
TEST_P(CommXOpenFailure, RaisesItsMessageAndLeavesNothingBehind) {
  const OpenFailure& failure = GetParam();
  // Counted before the cause is arranged and before Open, so whatever either of them creates and
  // does not release shows up as a difference at the end.
  const ResourceCounts before = ResourceCounts::Now();
  failure.arrange(*device_, *comm_);

  try {
    comm_->Open();
    // FAIL records the failure and returns from the test, so the checks below do not run on a port
    // that opened unexpectedly.
    FAIL() << "Open did not raise";
  } catch (const ECommError& error) {
    EXPECT_EQ(error.Message, failure.message);
    EXPECT_STREQ(CommErrorMessage(error.Code), failure.message);  // the code names the same failure
    EXPECT_EQ(error.LastError, failure.lastError);
  }

  EXPECT_EQ(comm_->Handle(), INVALID_HANDLE_VALUE);
  EXPECT_EQ(comm_->FTransThread, nullptr);
  EXPECT_EQ(comm_->FReceiveThread, nullptr);
  EXPECT_EQ(comm_->FReadEvent, 0u);
  EXPECT_FALSE(device_->IsOpen());
  // OpenCount counts openings over time, while IsOpen is the present state. A count of 1 with
  // IsOpen false means that Open closed the port again after the later step failed.
  EXPECT_EQ(device_->OpenCount(), failure.portWasOpened ? 1 : 0);
  // The component's threads free themselves, so they may still be ending when Open raises. Without
  // this wait their thread, handle and memory could be counted as left over.
  TThread::WaitForSelfFreeingThreads();
  const ResourceCounts after = ResourceCounts::Now();
  EXPECT_EQ(after.threads, before.threads);
  EXPECT_EQ(after.handles, before.handles);
  EXPECT_EQ(after.blocks, before.blocks);

  // Nothing is left broken: with the cause gone the port opens.
  device_->ClearRefusals();
  // Every cause is reset, whichever row is running, so one recovery sequence serves them all.
  device_->FailSetupComm(false);
  device_->FailSetCommTimeouts(false);
  device_->FailOpen(0);
  comm_hooks::faults.failTransThread = false;
  comm_hooks::faults.failReceiveThread = false;
  // The component keeps the values that failed, such as port 99 or 12345 baud, so they are
  // replaced too. Time-outs and buffer lengths can stay: there the call was refused, not the
  // value.
  comm_->SetPortNo(kPortNo);
  comm_->SetBitRate(9600);
  comm_->SetCharSize(8);
  comm_->SetParityBit(cpbNone);
  comm_->SetStopBit(csb1);
  comm_->SetFlowCtrl(cfcNone);
  EXPECT_NO_THROW(comm_->Open());
  EXPECT_NE(comm_->Handle(), INVALID_HANDLE_VALUE);
}

std::vector<OpenFailure> OpenFailures() {
  std::vector<OpenFailure> failures = {
      {"MissingPort", [](FakeCommDevice&, ProbeCommX& c) { c.SetPortNo(99); },
       comm_messages::kOpenFailed, false, ERROR_FILE_NOT_FOUND},
      {"DeviceBusy", [](FakeCommDevice& d, ProbeCommX&) { d.FailOpen(ERROR_ACCESS_DENIED); },
       comm_messages::kOpenFailed, false, ERROR_ACCESS_DENIED},
      {"TransThread",
       [](FakeCommDevice&, ProbeCommX&) { comm_hooks::faults.failTransThread = true; },
       comm_messages::kTransThreadFailed, true},
      {"ReceiveThread",
       [](FakeCommDevice&, ProbeCommX&) { comm_hooks::faults.failReceiveThread = true; },
       comm_messages::kReceiveThreadFailed, true},
  };
  // Adds the nine setting rows to the four above, thirteen in all. The setter runs while the port
  // is closed and merely stores its value, so the refusal first appears inside Open, after the
  // port was opened.
  for (const RefusedSetting& setting : RefusedSettings()) {
    // The lambda copies `setting`. The vector being looped over is a temporary, so a captured
    // reference would dangle by the time the test runs.
    failures.push_back({setting.name,
                        [setting](FakeCommDevice& d, ProbeCommX& c) {
                          setting.refuse(d);
                          setting.set(c);
                        },
                        setting.message, true, ERROR_INVALID_PARAMETER});
  }
  return failures;
}

// The names become part of the test names, so they must be unique and contain no spaces or
// punctuation.
INSTANTIATE_TEST_SUITE_P(EachStep, CommXOpenFailure, ::testing::ValuesIn(OpenFailures()),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(CommXSetters, OpenTwiceRaisesMessage1AndKeepsTheFirstOpening) {
  OpenPort();
  const HANDLE first = comm_->Handle();
  // Drops the first opening's record, so the CreateFile count below covers just the second Open.
  // OpenCount survives the clearing and stays 1.
  device_->ClearCalls();
  try {
    comm_->Open();
    FAIL() << "second Open did not raise";
  } catch (const ECommError& error) {
    EXPECT_EQ(error.Message, comm_messages::kAlreadyOpen);
  }
  EXPECT_EQ(comm_->Handle(), first);
  EXPECT_EQ(device_->CountOf(Kind::CreateFile), 0u);
  EXPECT_EQ(device_->OpenCount(), 1);
  // An unchanged handle would not prove that the port still works, so a byte is sent through the
  // receiving side to show that the first opening's event path is alive.
  RecordEvents();
  device_->Receive("x");
  EXPECT_TRUE(PumpUntil([&] { return !events_.empty(); }));
  EXPECT_EQ(comm_->ReadByte(), 'x');
}

// ---- What Open sends --------------------------------------------------------

TEST_F(CommXSetters, OpenConfiguresTheDriverInOrder) {
  // The values differ from the defaults and, within each pair, from each other. Swapped send and
  // receive lengths or time-outs would therefore be caught.
  comm_->SetBitRate(38400);
  comm_->SetCharSize(7);
  comm_->SetParityBit(cpbEven);
  comm_->SetStopBit(csb2);
  comm_->SetFlowCtrl(cfcXonXoff);
  comm_->SetTimeOutTrans(1500);
  comm_->SetTimeOutReceive(2500);
  comm_->SetBufLenTrans(1024);
  comm_->SetBufLenReceive(16384);
  OpenPort();

  std::vector<CommCall> calls = device_->Calls();
  // The threads' first calls may follow; Open's own end with SetCommMask.
  auto maskCall = std::find_if(calls.begin(), calls.end(),
                               [](const CommCall& c) { return c.kind == Kind::SetCommMask; });
  ASSERT_NE(maskCall, calls.end());
  // Where the threads' calls fall in the record depends on scheduling, so the list is cut after
  // SetCommMask to make the exact comparison below repeatable.
  calls.erase(maskCall + 1, calls.end());
  const std::vector<Kind> expected = {
      Kind::CreateFile,   Kind::SetupComm,    Kind::PurgeComm,    Kind::PurgeComm,
      Kind::GetCommState, Kind::SetCommState, Kind::SetCommState, Kind::SetCommState,
      Kind::SetCommState, Kind::SetCommState, Kind::SetCommTimeouts, Kind::SetCommMask};
  ASSERT_EQ(KindsOf(calls), expected);
  // SetupComm takes the input queue size first and the output queue size second, the reverse of
  // the order in which the setters were called above.
  EXPECT_EQ(calls[1].value, 16384u);
  EXPECT_EQ(calls[1].value2, 1024u);
  EXPECT_EQ(calls[2].value, PURGE_TXABORT | PURGE_TXCLEAR);
  EXPECT_EQ(calls[3].value, PURGE_RXABORT | PURGE_RXCLEAR);
  EXPECT_EQ(calls[11].value, 0xC1u);

  // Each SetCommState sends the whole record with one more setting applied.
  const DCB driver = calls[4].dcb;
  struct Step {
    DWORD baud;
    BYTE byteSize, parity, stopBits;
    DWORD flags;
    WORD limit;
  };
  // Row i has the first i + 1 settings applied. The XON limit changes just in the last row because
  // it is written along with flow control: 16384 / 4 = 4096.
  const Step steps[] = {
      {38400, driver.ByteSize, driver.Parity, driver.StopBits, driver.Flags, driver.XonLim},
      {38400, 7, driver.Parity, driver.StopBits, driver.Flags, driver.XonLim},
      {38400, 7, EVENPARITY, driver.StopBits, driver.Flags, driver.XonLim},
      {38400, 7, EVENPARITY, TWOSTOPBITS, driver.Flags, driver.XonLim},
      {38400, 7, EVENPARITY, TWOSTOPBITS, 0x1313, 4096},
  };
  for (int i = 0; i < 5; ++i) {
    SCOPED_TRACE(i);
    const DCB& dcb = calls[5 + i].dcb;
    EXPECT_EQ(dcb.DCBlength, 28u);
    EXPECT_EQ(dcb.BaudRate, steps[i].baud);
    EXPECT_EQ(dcb.ByteSize, steps[i].byteSize);
    EXPECT_EQ(dcb.Parity, steps[i].parity);
    EXPECT_EQ(dcb.StopBits, steps[i].stopBits);
    EXPECT_EQ(dcb.Flags, steps[i].flags);
    EXPECT_EQ(dcb.XonLim, steps[i].limit);
    EXPECT_EQ(dcb.XoffLim, i == 4 ? 4096 : driver.XoffLim);
    EXPECT_EQ(dcb.XonChar, 0x11);
    EXPECT_EQ(dcb.XoffChar, 0x13);
    EXPECT_EQ(dcb.ErrorChar, 0);
  }
  // The multipliers are 0, so the write limit does not grow with the number of bytes: 0 * n + 1500
  // gives 1500 ms for any length.
  const COMMTIMEOUTS& t = calls[10].timeouts;
  EXPECT_EQ(t.ReadIntervalTimeout, MAXDWORD);
  EXPECT_EQ(t.ReadTotalTimeoutMultiplier, 0u);
  EXPECT_EQ(t.ReadTotalTimeoutConstant, 2500u);
  EXPECT_EQ(t.WriteTotalTimeoutMultiplier, 0u);
  EXPECT_EQ(t.WriteTotalTimeoutConstant, 1500u);
}

// ---- Flow control -----------------------------------------------------------

struct FlowCase {
  TCommFlowCtrls flow;
  DWORD word;
};
void PrintTo(const FlowCase& c, std::ostream* os) { *os << "flow " << int(c.flow); }

class CommXFlowCtrl : public CommFixture, public ::testing::WithParamInterface<FlowCase> {};

TEST_P(CommXFlowCtrl, OpenAndSetterWriteTheWholeFlagsWord) {
  const FlowCase flowCase = GetParam();
  comm_->SetFlowCtrl(flowCase.flow);
  OpenPort();
  EXPECT_EQ(device_->State().Flags, flowCase.word);

  // Set again while open, starting from a different word.
  comm_->SetFlowCtrl(flowCase.word == 0x102B ? cfcRtsCts : cfcDtrDsr);
  device_->ClearCalls();
  comm_->SetFlowCtrl(flowCase.flow);
  const auto sets = device_->CallsOf(Kind::SetCommState);
  ASSERT_EQ(sets.size(), 1u);
  EXPECT_EQ(sets[0].dcb.Flags, flowCase.word);
  // A quarter of the default 2048-byte receive buffer. The limits are written in each of the
  // tested modes, not just for XON/XOFF.
  EXPECT_EQ(sets[0].dcb.XonLim, 512);
  EXPECT_EQ(sets[0].dcb.XoffLim, 512);
}

// The last case is a value outside the enumeration; it gets the same word as cfcNone rather than
// leaving the flags alone.
INSTANTIATE_TEST_SUITE_P(
    EachMode, CommXFlowCtrl,
    ::testing::Values(FlowCase{cfcRtsCts, 0x2017}, FlowCase{cfcDtrDsr, 0x102B},
                      FlowCase{cfcXonXoff, 0x1313}, FlowCase{cfcHalfHigh, 0x0013},
                      FlowCase{cfcHalfLow, 0x1013}, FlowCase{cfcNone, 0x1013},
                      FlowCase{static_cast<TCommFlowCtrls>(9), 0x1013}));

struct LimitCase {
  int bufLenReceive;
  WORD limit;
};
void PrintTo(const LimitCase& c, std::ostream* os) { *os << "BufLenReceive " << c.bufLenReceive; }

class CommXXonXoffLimits : public CommFixture, public ::testing::WithParamInterface<LimitCase> {};

TEST_P(CommXXonXoffLimits, FollowTheReceiveBufferWhileOpenAndAtOpen) {
  const LimitCase limitCase = GetParam();
  OpenPort();
  device_->ClearCalls();
  comm_->SetBufLenReceive(limitCase.bufLenReceive);
  auto calls = device_->Calls();
  // The port's threads may add calls of their own at any moment, so just the two kinds that the
  // setter is responsible for are compared.
  calls.erase(std::remove_if(calls.begin(), calls.end(),
                             [](const CommCall& c) {
                               return c.kind != Kind::SetupComm && c.kind != Kind::SetCommState;
                             }),
              calls.end());
  ASSERT_EQ(KindsOf(calls), (std::vector<Kind>{Kind::SetupComm, Kind::SetCommState}));
  EXPECT_EQ(calls[0].value, static_cast<DWORD>(limitCase.bufLenReceive));
  // SetupComm sets both queues at once, so changing the receive length sends the unchanged send
  // length again.
  EXPECT_EQ(calls[0].value2, 2048u);
  EXPECT_EQ(calls[1].dcb.XonLim, limitCase.limit);
  EXPECT_EQ(calls[1].dcb.XoffLim, limitCase.limit);

  // While closed the value waits for the next Open.
  comm_->Close();
  // Passing through the default first makes the next call a real change while closed; the value
  // was already stored by the open-port half of the test.
  comm_->SetBufLenReceive(2048);
  comm_->SetBufLenReceive(limitCase.bufLenReceive);
  device_->ClearCalls();
  OpenPort();
  EXPECT_EQ(device_->InputQueueSize(), static_cast<DWORD>(limitCase.bufLenReceive));
  EXPECT_EQ(device_->State().XonLim, limitCase.limit);
  EXPECT_EQ(device_->State().XoffLim, limitCase.limit);
}

// The limit is a quarter of the buffer in whole numbers: 1000 / 4 = 250, and 4099 / 4 = 1024 with
// the remainder dropped. The 2048 case equals the current length and still has to reach the
// driver.
INSTANTIATE_TEST_SUITE_P(Sizes, CommXXonXoffLimits,
                         ::testing::Values(LimitCase{2048, 512}, LimitCase{16384, 4096},
                                           LimitCase{1000, 250}, LimitCase{4099, 1024}));

TEST_F(CommXSetters, BufLenReceiveRefusedWhileOpenDoesNotReapplyFlowControl) {
  OpenPort();
  device_->FailSetupComm(true);
  device_->ClearCalls();
  try {
    comm_->SetBufLenReceive(8192);
    FAIL() << "no exception";
  } catch (const ECommError& error) {
    EXPECT_EQ(error.Message, comm_messages::kBufLenFailed);
  }
  // The limits depend on the buffer length, and the exception leaves the setter before they are
  // recomputed. The driver keeps its old limits although the component already reports 8192.
  EXPECT_EQ(device_->CountOf(Kind::SetCommState), 0u);
  EXPECT_EQ(comm_->BufLenReceive(), 8192);
  EXPECT_NE(comm_->Handle(), INVALID_HANDLE_VALUE);  // a setter does not close
}

TEST_F(CommXSetters, RefusedValueWhileOpenIsResentByLaterDcbSetters) {
  OpenPort();
  device_->RefuseBaudRate(777);
  EXPECT_THROW(comm_->SetBitRate(777), ECommError);
  EXPECT_EQ(comm_->BitRate(), 777);
  // The record is changed before it is sent and is not restored on failure, so FDCB and the driver
  // now disagree: 777 against 9600.
  EXPECT_EQ(comm_->FDCB.BaudRate, 777u);
  EXPECT_EQ(device_->State().BaudRate, 9600u);
  // The next DCB setter sends the refused rate again and fails with its own text.
  try {
    comm_->SetCharSize(7);
    FAIL() << "no exception";
  } catch (const ECommError& error) {
    EXPECT_EQ(error.Message, comm_messages::kCharSizeFailed);
  }
  // An accepted rate replaces 777 in the record. The 7-bit size left there by the failed
  // SetCharSize goes out in the same call, so both take effect at once.
  comm_->SetBitRate(19200);
  EXPECT_EQ(device_->State().BaudRate, 19200u);
  EXPECT_EQ(device_->State().ByteSize, 7);
}

TEST_F(CommXSetters, EnumerationValuesOutsideTheirRangeChangeNothingWhileOpen) {
  OpenPort();
  const DCB before = comm_->FDCB;
  device_->ClearCalls();
  comm_->SetParityBit(static_cast<TCommParityBits>(7));
  comm_->SetStopBit(static_cast<TCommStopBits>(7));
  // Unlike an unknown flow control value, an unknown parity or stop bit causes no driver call. The
  // property still stores the 7, so it no longer describes the line.
  EXPECT_EQ(device_->CountOf(Kind::SetCommState), 0u);
  EXPECT_EQ(comm_->FDCB.Parity, before.Parity);
  EXPECT_EQ(comm_->FDCB.StopBits, before.StopBits);
  EXPECT_EQ(static_cast<int>(comm_->ParityBit()), 7);
}

// The expected totals are cumulative, because the rows run in order on one open port: the second
// row still expects the 40 that the first one set for reading.
struct TimeOutCase {
  const char* name;
  std::function<void(TCommX&)> set;
  DWORD readTotal, writeTotal;
};

TEST_F(CommXSetters, TimeOutSettersWriteTheWholeRecordWhileOpen) {
  const TimeOutCase cases[] = {
      {"receive", [](TCommX& c) { c.SetTimeOutReceive(40); }, 40, 3000},
      {"trans", [](TCommX& c) { c.SetTimeOutTrans(70); }, 40, 70},
  };
  OpenPort();
  for (const TimeOutCase& c : cases) {
    SCOPED_TRACE(c.name);
    c.set(*comm_);
    const COMMTIMEOUTS t = device_->Timeouts();
    EXPECT_EQ(t.ReadIntervalTimeout, MAXDWORD);
    EXPECT_EQ(t.ReadTotalTimeoutConstant, c.readTotal);
    EXPECT_EQ(t.WriteTotalTimeoutConstant, c.writeTotal);
  }
  device_->FailSetCommTimeouts(true);
  EXPECT_THROW(comm_->SetTimeOutReceive(10), ECommError);
}

// ---- PortNo while open --------------------------------------------------------

TEST_F(CommXSetters, PortNoWhileOpenClosesAndOpensAgain) {
  FakeCommDevice other("COM8");
  OpenPort();
  comm_->SetPortNo(8);
  EXPECT_FALSE(device_->IsOpen());
  EXPECT_TRUE(other.IsOpen());
  EXPECT_EQ(device_->CountOf(Kind::CloseHandle), 1u);

  // The same number again still closes and reopens.
  comm_->SetPortNo(8);
  // There is no shortcut for an unchanged number: the second SetPortNo(8) raises the count from 1
  // to 2.
  EXPECT_EQ(other.OpenCount(), 2);
  EXPECT_TRUE(other.IsOpen());

  // A number without a device: closed afterwards, the number kept.
  EXPECT_THROW(comm_->SetPortNo(42), ECommError);
  EXPECT_EQ(comm_->Handle(), INVALID_HANDLE_VALUE);
  EXPECT_EQ(comm_->PortNo(), 42);
  EXPECT_FALSE(other.IsOpen());
  // The component belongs to the fixture and would outlive this local device, so it is destroyed
  // while the device still exists.
  comm_.reset();  // before `other` goes away
}

}  // namespace
