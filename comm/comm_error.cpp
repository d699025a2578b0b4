/*
 * Turns a failure code into its text and builds the exception either from a code or from an
 * earlier failure, whose code and system errors it carries over.
 */
#include "comm/comm_error.h"

#include "comm/comm_messages.h"

const char* CommErrorMessage(TCommErrorCode Code) {
  switch (Code) {
    case TCommErrorCode::AlreadyOpen: return comm_messages::kAlreadyOpen;
    case TCommErrorCode::OpenFailed: return comm_messages::kOpenFailed;
    case TCommErrorCode::TransThreadFailed: return comm_messages::kTransThreadFailed;
    case TCommErrorCode::ReceiveThreadFailed: return comm_messages::kReceiveThreadFailed;
    case TCommErrorCode::BitRateFailed: return comm_messages::kBitRateFailed;
    case TCommErrorCode::CharSizeFailed: return comm_messages::kCharSizeFailed;
    case TCommErrorCode::ParityFailed: return comm_messages::kParityFailed;
    case TCommErrorCode::StopBitFailed: return comm_messages::kStopBitFailed;
    case TCommErrorCode::FlowCtrlFailed: return comm_messages::kFlowCtrlFailed;
    case TCommErrorCode::TimeOutsFailed: return comm_messages::kTimeOutsFailed;
    case TCommErrorCode::BufLenFailed: return comm_messages::kBufLenFailed;
  }
  // Reached only by a value outside the enumeration; without a default case above, compilers can
  // warn when a new code has no text.
  return "";
}

ECommError::ECommError(TCommErrorCode Code, int OsError, std::uint32_t LastError)
    : Exception(CommErrorMessage(Code)), Code(Code), OsError(OsError), LastError(LastError) {}

// Explained replaces the text outright: a caller that wants the component's message in it must put
// it there.
ECommError::ECommError(const ECommError& Failure, AnsiString Explained)
    : Exception(std::move(Explained)),
      Code(Failure.Code),
      OsError(Failure.OsError),
      LastError(Failure.LastError) {}
