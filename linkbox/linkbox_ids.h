#pragma once
// Identity of the serial-port control: class ids, program ids, dispatch ids of its
// properties, methods and events, and the value tables of its 16-bit properties.

#include <cstdint>

namespace linkbox {

// Registration data.
inline constexpr const char* kControlClsid = "{B43737C8-156A-11D2-802C-00C04FD7EFC0}";
inline constexpr const char* kControlProgId = "LINKBOX.LinkboxCtrl.1";
inline constexpr const char* kControlTypeName = "Linkbox Control";
inline constexpr const char* kDispatchIid = "{B43737C6-156A-11D2-802C-00C04FD7EFC0}";
inline constexpr const char* kDispatchName = "Dispatch interface for Linkbox Control";
inline constexpr const char* kEventIid = "{B43737C7-156A-11D2-802C-00C04FD7EFC0}";
inline constexpr const char* kEventName = "Event interface for Linkbox Control";
inline constexpr const char* kTypeLibId = "{B43737C5-156A-11D2-802C-00C04FD7EFC0}";
inline constexpr const char* kTypeLibName = "Linkbox ActiveX Control module";
inline constexpr const char* kTypeLibHelpFile = "Linkbox.hlp";
inline constexpr uint16_t kTypeLibMajor = 1;
inline constexpr uint16_t kTypeLibMinor = 0;
inline constexpr const char* kPropPageClsid = "{B43737C9-156A-11D2-802C-00C04FD7EFC0}";
inline constexpr const char* kPropPageProgId = "LINKBOX.LinkboxPropPage.1";
inline constexpr const char* kPropPageName = "Linkbox Property Page";
// Recompose on resize, cannot link inside, inside-out, activate when visible, invisible at
// run time, set client site first.
inline constexpr uint32_t kMiscStatus = 0x20591;

// Property-set version 1.0 of the persisted properties.
inline constexpr uint32_t kPropertySetVersion = 0x00010000;

// Dispatch interface.
enum Dispid : int32_t {
  kDispidPort = 1,
  kDispidBaud = 2,
  kDispidParity = 3,
  kDispidStopBits = 4,
  kDispidDataBits = 5,
  kDispidInput = 6,
  kDispidOutput = 7,
  kDispidInBufferSize = 8,
  kDispidOutBufferSize = 9,
  kDispidHandshaking = 10,
  kDispidConnect = 11,
  kDispidDisconnect = 12,
  kDispidChangeSettings = 13,
  kDispidAboutBox = -552,
};

// Event interface.
enum EventDispid : int32_t {
  kEventInput = 1,
  kEventError = -608,  // the stock error event
};

// PORT_TYPE: 0 COM1 .. 7 COM8.
inline constexpr int kPortCount = 8;

// BAUD_TYPE: index -> rate.
inline constexpr uint32_t kBaudRates[] = {110,   300,   1200,   2400,   4800,   9600,
                                          19200, 38400, 57600, 115200, 128000, 256000};
inline constexpr int kBaudCount = 12;
// The index a rate outside the table reads back as (4800).
inline constexpr int kBaudUnknownIndex = 4;

// PARITY_TYPE (the property's values) and the system's parity codes (what is stored).
enum ParityType : int { kParityEven = 0, kParityMark = 1, kParityNone = 2, kParityOdd = 3, kParitySpace = 4 };
enum ParityCode : int { kCodeNone = 0, kCodeOdd = 1, kCodeEven = 2, kCodeMark = 3, kCodeSpace = 4 };

// HANDSHAKING_TYPE.
enum HandshakingType : int { kHandshakeNo = 0, kHandshakeXonXoff = 1, kHandshakeRts = 2, kHandshakeRtsXonXoff = 3 };
// The highest Handshaking value the property accepts (stored, never applied to the port).
constexpr int kHandshakeHighest = 4;

// STOPBITS_TYPE, which is also the system's stop-bits code.
enum StopBitsType : int { kStopOne = 0, kStopOnePtFive = 1, kStopTwo = 2 };

// DataBits holds the bit count itself, 4 to 8.
inline constexpr int kMinDataBits = 4;
inline constexpr int kMaxDataBits = 8;

}  // namespace linkbox
