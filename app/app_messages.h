#pragma once
// Messages that several of the program's commands show alike.

#include <string>

class CCommObj;
class KivHost;

// A dialog that could not be shown: string 31071 with an exclamation icon and the string's
// own help id.
void ReportNoMemory(KivHost& host);

// What a stop for a connected transmitter of a type that no device class here knows adds
// to its message, so the technician knows what to do next: the device type code the
// transmitter reported (from the identification bytes of the link's database image), or
// that it reported none, then that Generic Device reads and writes its values through the
// interface box. Windows-1252, two lines, no line break before or after.
std::string UnknownDeviceAdvice(KivHost& host, const CCommObj* link);

// After the application's own attempt to open the port (start-up, the Options): when the
// port could not be opened because another program holds it, a warning that names the port
// and says what to do (string 31143). Nothing otherwise. The link's own retries never come
// here, so a held port is told once per attempt.
void ReportPortHeld(KivHost& host, const CCommObj* link);
