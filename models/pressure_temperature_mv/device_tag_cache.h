#pragma once
// The link keeps a value cache for the PC-side values of one device at a time, marked by
// that device's Tag ID. A parameter that restores its value from the cache first checks
// that the cache belongs to the device its object is connected to.

#include <string>

class CCommObj;
class CParameter;

// The Tag ID of the parameter's device object (read in mode 3) into tag; false when the
// object has none, it is not valid or it cannot be read.
bool ReadOwnTag(const CParameter& self, std::string& tag);

// True when the link's cache holds the values of the device with this tag.
bool CacheHoldsTag(CCommObj& link, const std::string& tag);
