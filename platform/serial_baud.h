#pragma once
// Line rates through the Linux termios2 interface, which takes any rate (128000, 256000)
// rather than only the standard ones. Kept apart because its kernel header cannot be
// included together with <termios.h>.

#include <cstdint>

namespace serial_baud {

// Sets both directions of fd to baud with the custom-rate flag. Answers 0 or an errno.
int SetCustomBaud(int fd, uint32_t baud);
// The output rate in force on fd in *baud. Answers 0 or an errno.
int GetBaud(int fd, uint32_t* baud);

}  // namespace serial_baud
