// CParameter: the operations that talk to the serial link and to the owning device object
// (request/reply steps, reply status, status parameters, lookups by id). Until the link and
// the device object are part of the core these bodies do nothing: every phase is done, no
// request is built, no reply is accepted and no other parameter is found.

#include "core/parameter.h"

using namespace parm_result;

CParameter* CParameter::FindParameter(uint16_t) const { return nullptr; }

DeviceResult CParameter::Step() { return kDone; }
DeviceResult CParameter::ReadTick() { return kDone; }
DeviceResult CParameter::WriteTick() { return kDone; }
DeviceResult CParameter::ReadSend() { return kDone; }
DeviceResult CParameter::ReadReceive() { return kDone; }
DeviceResult CParameter::WriteSend() { return kDone; }
DeviceResult CParameter::WriteReceive() { return kDone; }
DeviceResult CParameter::BuildWriteStep() { return kNoSuchStep; }
DeviceResult CParameter::BuildReadStep() { return kNoSuchStep; }
DeviceResult CParameter::WaitReady() { return kDone; }
DeviceResult CParameter::CheckReplyStatus() { return kUnknownReplyStatus; }

DeviceResult CParameter::AbortRead() {
  m_step = 0;
  m_readState = kNoSuchStep;
  return kDone;
}

void CParameter::SetDeviceStatusBits(uint8_t) {}
void CParameter::UpdateStatusIndicators(DeviceResult, double, int) {}
void CParameter::UpdateStatusIndicator1(uint8_t) {}
