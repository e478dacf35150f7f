#pragma once
// Line settings to and from termios flags. Kept apart from the port so that the flags can
// be checked for every combination: a pseudo-terminal forces 8 data bits and no parity, so
// those never show on one.

#include <termios.h>

#include "platform/serial_port.h"

namespace serial_termios {

// Raw mode: bytes pass both ways unchanged, nothing is echoed, no signal characters, no
// flow control, and reads return at once with what is waiting. Character size, parity,
// stop bits and rate are left as they are.
void MakeRaw(struct termios* tio);

// Raw mode plus the size, parity, stop bits, parity check and (for a standard rate) the
// speed of settings. Answers false when the rate is not a standard termios rate; the speed
// is then left for the custom-rate call and everything else is still set.
bool Encode(const LineSettings& settings, struct termios* tio);

// Size, parity, stop bits, parity check and standard speed (0 for a custom one) of tio.
// The DTR and RTS controls are not in termios and come back disabled.
LineSettings Decode(const struct termios& tio);

}  // namespace serial_termios
