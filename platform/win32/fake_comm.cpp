// The fake serial device: a registry of COM names, the device end that the
// port talks to, and the test's handle on both. The registry is the serial
// layer's device opener, registered by the first fake that is made.
#include "platform/win32/fake_comm.h"

#include <algorithm>
#include <condition_variable>
#include <map>
#include <mutex>
#include <set>
#include <stdexcept>
#include <thread>
#include <utility>

#include "platform/win32/serial_port.h"

using win32_internal::CommDevice;
using win32_internal::CommPort;

const char* CommCallName(CommCallKind kind) {
  switch (kind) {
    case CommCallKind::CreateFile: return "CreateFile";
    case CommCallKind::SetupComm: return "SetupComm";
    case CommCallKind::PurgeComm: return "PurgeComm";
    case CommCallKind::GetCommState: return "GetCommState";
    case CommCallKind::SetCommState: return "SetCommState";
    case CommCallKind::SetCommTimeouts: return "SetCommTimeouts";
    case CommCallKind::SetCommMask: return "SetCommMask";
    case CommCallKind::WaitCommEvent: return "WaitCommEvent";
    case CommCallKind::ClearCommError: return "ClearCommError";
    case CommCallKind::EscapeCommFunction: return "EscapeCommFunction";
    case CommCallKind::ReadFile: return "ReadFile";
    case CommCallKind::WriteFile: return "WriteFile";
    case CommCallKind::CloseHandle: return "CloseHandle";
  }
  return "?";
}

struct FakeCommDevice::Shared {
  enum class Writes { kNormal, kStall, kFail };

  mutable std::mutex mutex;
  mutable std::condition_variable recorded;
  std::vector<CommCall> calls;
  bool open = false;
  int openCount = 0;
  std::weak_ptr<CommPort> port;

  DCB state{};
  COMMTIMEOUTS timeouts{};
  DWORD inQueue = 0;
  DWORD outQueue = 0;
  bool rts = false;
  bool dtr = false;
  bool breakOn = false;
  std::string written;

  std::set<DWORD> refusedRates;
  std::set<BYTE> refusedSizes;
  std::set<BYTE> refusedParities;
  std::set<BYTE> refusedStopBits;
  std::set<DWORD> refusedFlags;
  bool failSetup = false;
  bool failTimeouts = false;
  DWORD failOpen = 0;
  bool keepRecord = true;  // an opening attaches the device as its port's recorder

  Writes writes = Writes::kNormal;
  DWORD writeErrorBits = 0;
  DWORD writeError = 0;
  bool failReads = false;
  DWORD readErrorBits = 0;
  DWORD readError = 0;
  DWORD pendingErrors = 0;  // reported by the next ClearCommError

  Shared() {
    state.DCBlength = sizeof(DCB);
    state.BaudRate = 9600;
    state.ByteSize = 8;
    state.Flags = DCB_fBinary | (DTR_CONTROL_ENABLE << DCB_fDtrControlShift) |
                  (RTS_CONTROL_ENABLE << DCB_fRtsControlShift);
    state.XonChar = 0x11;
    state.XoffChar = 0x13;
  }

  void Record(const CommCall& call) {
    if (!keepRecord) return;
    calls.push_back(call);
    recorded.notify_all();
  }

  std::shared_ptr<CommPort> Port() const {
    std::lock_guard lock(mutex);
    return port.lock();
  }
};

namespace {

std::string Upper(std::string name) {
  for (char& c : name)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return name;
}

std::mutex registryMutex;
std::map<std::string, std::shared_ptr<FakeCommDevice::Shared>>& Registry() {
  static std::map<std::string, std::shared_ptr<FakeCommDevice::Shared>> registry;
  return registry;
}

// The device end that a port opened on a fake name talks to. Every member
// runs under the port's lock and takes the fake's lock only briefly.
class FakeDevice : public CommDevice, public CommCallRecorder {
 public:
  explicit FakeDevice(std::shared_ptr<FakeCommDevice::Shared> shared) : s_(std::move(shared)) {}

  void Attach(const std::shared_ptr<CommPort>& port) override {
    std::lock_guard lock(s_->mutex);
    s_->port = port;
  }

  void Shutdown() override {
    std::lock_guard lock(s_->mutex);
    s_->open = false;
    s_->port.reset();
  }

  DWORD ApplyState(const DCB& wanted, DCB* accepted) override {
    std::lock_guard lock(s_->mutex);
    if (s_->refusedRates.count(wanted.BaudRate) || s_->refusedSizes.count(wanted.ByteSize) ||
        s_->refusedParities.count(wanted.Parity) || s_->refusedStopBits.count(wanted.StopBits) ||
        s_->refusedFlags.count(wanted.Flags))
      return ERROR_INVALID_PARAMETER;
    s_->state = wanted;
    s_->state.DCBlength = sizeof(DCB);
    const DWORD dtr = (wanted.Flags >> DCB_fDtrControlShift) & 3u;
    const DWORD rts = (wanted.Flags >> DCB_fRtsControlShift) & 3u;
    s_->dtr = dtr != DTR_CONTROL_DISABLE;
    s_->rts = rts == RTS_CONTROL_ENABLE || rts == RTS_CONTROL_HANDSHAKE;
    *accepted = s_->state;
    return 0;
  }

  void ReadState(DCB* dcb) override {
    std::lock_guard lock(s_->mutex);
    *dcb = s_->state;
  }

  DWORD SetQueueSizes(DWORD inQueue, DWORD outQueue) override {
    std::lock_guard lock(s_->mutex);
    if (s_->failSetup) return ERROR_INVALID_PARAMETER;
    s_->inQueue = inQueue;
    s_->outQueue = outQueue;
    return 0;
  }

  DWORD AcceptTimeouts(const COMMTIMEOUTS& timeouts) override {
    std::lock_guard lock(s_->mutex);
    if (s_->failTimeouts) return ERROR_INVALID_PARAMETER;
    s_->timeouts = timeouts;
    return 0;
  }

  DWORD Escape(DWORD function) override {
    std::lock_guard lock(s_->mutex);
    switch (function) {
      case SETRTS: s_->rts = true; break;
      case CLRRTS: s_->rts = false; break;
      case SETDTR: s_->dtr = true; break;
      case CLRDTR: s_->dtr = false; break;
      case SETBREAK: s_->breakOn = true; break;
      case CLRBREAK: s_->breakOn = false; break;
      default: break;
    }
    return 0;
  }

  void FlushInput() override {}
  void FlushOutput() override {}
  DWORD DriverInputBytes() override { return 0; }
  DWORD DriverOutputBytes() override { return 0; }

  DWORD TakeErrors() override {
    std::lock_guard lock(s_->mutex);
    return std::exchange(s_->pendingErrors, 0);
  }

  DWORD ReadRefusal() override {
    std::lock_guard lock(s_->mutex);
    if (!s_->failReads) return 0;
    s_->pendingErrors |= s_->readErrorBits;
    return s_->readError;
  }

  long Write(const BYTE* data, std::size_t size, DWORD* error) override {
    std::lock_guard lock(s_->mutex);
    switch (s_->writes) {
      case FakeCommDevice::Shared::Writes::kStall:
        return 0;
      case FakeCommDevice::Shared::Writes::kFail:
        s_->pendingErrors |= s_->writeErrorBits;
        *error = s_->writeError;
        return -1;
      case FakeCommDevice::Shared::Writes::kNormal:
        break;
    }
    s_->written.append(reinterpret_cast<const char*>(data), size);
    return static_cast<long>(size);
  }

  void Wake() override {}

  CommCallRecorder* Recorder() override {
    std::lock_guard lock(s_->mutex);
    return s_->keepRecord ? this : nullptr;
  }

  void Record(const CommCall& call) override {
    std::lock_guard lock(s_->mutex);
    s_->Record(call);
  }

 private:
  std::shared_ptr<FakeCommDevice::Shared> s_;
};

std::size_t CountOfKind(const std::vector<CommCall>& calls, CommCallKind kind) {
  return static_cast<std::size_t>(std::count_if(
      calls.begin(), calls.end(), [&](const CommCall& c) { return c.kind == kind; }));
}

template <class Predicate>
bool PollUntil(Predicate done, std::chrono::milliseconds timeout) {
  const auto end = std::chrono::steady_clock::now() + timeout;
  while (!done()) {
    if (std::chrono::steady_clock::now() >= end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

// The serial layer's device opener: a registered name opens its fake (or
// fails as the fake is told to); any other name is left to the prefix.
std::unique_ptr<CommDevice> OpenFakeDevice(const std::string& comName, DWORD* error) {
  std::shared_ptr<FakeCommDevice::Shared> shared;
  {
    std::lock_guard lock(registryMutex);
    auto it = Registry().find(Upper(comName));
    if (it == Registry().end()) {
      *error = 0;
      return nullptr;
    }
    shared = it->second;
  }
  std::lock_guard lock(shared->mutex);
  CommCall call;
  call.kind = CommCallKind::CreateFile;
  if (shared->failOpen != 0 || shared->open) {
    call.error = shared->open ? ERROR_ACCESS_DENIED : shared->failOpen;
    shared->Record(call);
    *error = call.error;
    return nullptr;
  }
  shared->open = true;
  ++shared->openCount;
  shared->pendingErrors = 0;
  call.result = TRUE;
  shared->Record(call);
  return std::make_unique<FakeDevice>(shared);
}

}  // namespace

FakeCommDevice::FakeCommDevice(const std::string& comName) : shared_(std::make_shared<Shared>()) {
  win32_internal::RegisterCommDeviceOpener(&OpenFakeDevice);
  std::lock_guard lock(registryMutex);
  if (!Registry().emplace(Upper(comName), shared_).second)
    throw std::logic_error("a fake device is already registered as " + comName);
}

FakeCommDevice::~FakeCommDevice() {
  {
    std::lock_guard lock(registryMutex);
    for (auto it = Registry().begin(); it != Registry().end(); ++it) {
      if (it->second == shared_) {
        Registry().erase(it);
        break;
      }
    }
  }
  Unplug();
}

// ---- Record

void FakeCommDevice::KeepRecord(bool keep) {
  std::lock_guard lock(shared_->mutex);
  shared_->keepRecord = keep;
}

std::vector<CommCall> FakeCommDevice::Calls() const {
  std::lock_guard lock(shared_->mutex);
  return shared_->calls;
}

std::vector<CommCall> FakeCommDevice::CallsOf(CommCallKind kind) const {
  std::lock_guard lock(shared_->mutex);
  std::vector<CommCall> out;
  for (const CommCall& call : shared_->calls)
    if (call.kind == kind) out.push_back(call);
  return out;
}

std::size_t FakeCommDevice::CountOf(CommCallKind kind) const {
  std::lock_guard lock(shared_->mutex);
  return CountOfKind(shared_->calls, kind);
}

void FakeCommDevice::ClearCalls() {
  std::lock_guard lock(shared_->mutex);
  shared_->calls.clear();
}

bool FakeCommDevice::WaitForCalls(CommCallKind kind, std::size_t count,
                                  std::chrono::milliseconds timeout) const {
  std::unique_lock lock(shared_->mutex);
  return shared_->recorded.wait_for(
      lock, timeout, [&] { return CountOfKind(shared_->calls, kind) >= count; });
}

// ---- State

bool FakeCommDevice::IsOpen() const {
  std::lock_guard lock(shared_->mutex);
  return shared_->open;
}
int FakeCommDevice::OpenCount() const {
  std::lock_guard lock(shared_->mutex);
  return shared_->openCount;
}
DCB FakeCommDevice::State() const {
  std::lock_guard lock(shared_->mutex);
  return shared_->state;
}
COMMTIMEOUTS FakeCommDevice::Timeouts() const {
  std::lock_guard lock(shared_->mutex);
  return shared_->timeouts;
}
DWORD FakeCommDevice::EventMask() const {
  std::lock_guard lock(shared_->mutex);
  for (auto it = shared_->calls.rbegin(); it != shared_->calls.rend(); ++it)
    if (it->kind == CommCallKind::SetCommMask && it->result) return it->value;
  return 0;
}
DWORD FakeCommDevice::InputQueueSize() const {
  std::lock_guard lock(shared_->mutex);
  return shared_->inQueue;
}
DWORD FakeCommDevice::OutputQueueSize() const {
  std::lock_guard lock(shared_->mutex);
  return shared_->outQueue;
}
bool FakeCommDevice::Rts() const {
  std::lock_guard lock(shared_->mutex);
  return shared_->rts;
}
bool FakeCommDevice::Dtr() const {
  std::lock_guard lock(shared_->mutex);
  return shared_->dtr;
}
bool FakeCommDevice::BreakOn() const {
  std::lock_guard lock(shared_->mutex);
  return shared_->breakOn;
}
std::string FakeCommDevice::Written() const {
  std::lock_guard lock(shared_->mutex);
  return shared_->written;
}
std::size_t FakeCommDevice::InputQueued() const {
  std::shared_ptr<CommPort> port = shared_->Port();
  return port ? port->InputQueued() : 0;
}
bool FakeCommDevice::ReadPending() const {
  auto port = shared_->Port();
  return port && port->ReadPending();
}
bool FakeCommDevice::WritePending() const {
  auto port = shared_->Port();
  return port && port->WritePending();
}
bool FakeCommDevice::WaitPending() const {
  auto port = shared_->Port();
  return port && port->WaitPending();
}
bool FakeCommDevice::WaitUntilReadPending(std::chrono::milliseconds timeout) const {
  return PollUntil([this] { return ReadPending(); }, timeout);
}
bool FakeCommDevice::WaitUntilWritePending(std::chrono::milliseconds timeout) const {
  return PollUntil([this] { return WritePending(); }, timeout);
}
bool FakeCommDevice::WaitUntilWaitPending(std::chrono::milliseconds timeout) const {
  return PollUntil([this] { return WaitPending(); }, timeout);
}

// ---- Refusals

void FakeCommDevice::RefuseBaudRate(DWORD rate) {
  std::lock_guard lock(shared_->mutex);
  shared_->refusedRates.insert(rate);
}
void FakeCommDevice::RefuseByteSize(BYTE size) {
  std::lock_guard lock(shared_->mutex);
  shared_->refusedSizes.insert(size);
}
void FakeCommDevice::RefuseParity(BYTE parity) {
  std::lock_guard lock(shared_->mutex);
  shared_->refusedParities.insert(parity);
}
void FakeCommDevice::RefuseStopBits(BYTE stopBits) {
  std::lock_guard lock(shared_->mutex);
  shared_->refusedStopBits.insert(stopBits);
}
void FakeCommDevice::RefuseFlags(DWORD flagsWord) {
  std::lock_guard lock(shared_->mutex);
  shared_->refusedFlags.insert(flagsWord);
}
void FakeCommDevice::ClearRefusals() {
  std::lock_guard lock(shared_->mutex);
  shared_->refusedRates.clear();
  shared_->refusedSizes.clear();
  shared_->refusedParities.clear();
  shared_->refusedStopBits.clear();
  shared_->refusedFlags.clear();
}
void FakeCommDevice::FailSetupComm(bool fail) {
  std::lock_guard lock(shared_->mutex);
  shared_->failSetup = fail;
}
void FakeCommDevice::FailSetCommTimeouts(bool fail) {
  std::lock_guard lock(shared_->mutex);
  shared_->failTimeouts = fail;
}
void FakeCommDevice::FailOpen(DWORD error) {
  std::lock_guard lock(shared_->mutex);
  shared_->failOpen = error;
}

// ---- The line. The port is called without the fake's lock held: the port
// calls the device end under its own lock.

void FakeCommDevice::Receive(std::string_view bytes) {
  if (auto port = shared_->Port())
    port->Received(reinterpret_cast<const BYTE*>(bytes.data()), bytes.size(), 0);
}

void FakeCommDevice::ReceiveBreak() {
  if (auto port = shared_->Port()) port->Received(nullptr, 0, CE_BREAK);
}

void FakeCommDevice::ReceiveLineErrors(DWORD ceBits) {
  if (auto port = shared_->Port()) port->Received(nullptr, 0, ceBits);
}

void FakeCommDevice::FailWrites(DWORD ceBits, DWORD error) {
  {
    std::lock_guard lock(shared_->mutex);
    shared_->writes = Shared::Writes::kFail;
    shared_->writeErrorBits = ceBits;
    shared_->writeError = error;
  }
  if (auto port = shared_->Port(); port && port->WritePending()) {
    {
      std::lock_guard lock(shared_->mutex);
      shared_->pendingErrors |= ceBits;
    }
    port->FailPendingWrite(error);
  }
}

void FakeCommDevice::StallWrites() {
  std::lock_guard lock(shared_->mutex);
  shared_->writes = Shared::Writes::kStall;
}

void FakeCommDevice::ReleaseWrites() {
  {
    std::lock_guard lock(shared_->mutex);
    shared_->writes = Shared::Writes::kNormal;
  }
  if (auto port = shared_->Port()) port->DrainOutput();
}

void FakeCommDevice::FailReads(DWORD ceBits, DWORD error) {
  {
    std::lock_guard lock(shared_->mutex);
    shared_->failReads = true;
    shared_->readErrorBits = ceBits;
    shared_->readError = error;
  }
  if (auto port = shared_->Port(); port && port->ReadPending()) {
    {
      std::lock_guard lock(shared_->mutex);
      shared_->pendingErrors |= ceBits;
    }
    port->FailPendingRead(error);
  }
}

void FakeCommDevice::ReleaseReads() {
  std::lock_guard lock(shared_->mutex);
  shared_->failReads = false;
}

bool FakeCommDevice::ExpireRead() {
  auto port = shared_->Port();
  return port && port->ExpireRead();
}

void FakeCommDevice::Unplug() {
  if (auto port = shared_->Port()) port->DeviceLost();
}
