#pragma once
// Messages that several of the program's commands show alike.

class KivHost;

// A dialog that could not be shown: string 31071 with an exclamation icon and the string's
// own help id.
void ReportNoMemory(KivHost& host);
