/*
 * Builds each exception's message once, in its constructor, and hands it out later. The database
 * constructors prefix the thrower's class name and look up section and value names through the
 * host's string table, capitalising each word. GetErrorMessage copies the stored message into a
 * caller's buffer. ReportError reads it back through GetErrorMessage into a fixed-size buffer and
 * passes that text, or a fallback, to the host's message box.
 */
#include "core/exceptions.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

namespace {

constexpr const char* kNoMessage = "No error message is available";
constexpr const char* kNoMessageLowMemory = "No error message is available - low on memory";

// The text of a string id as table messages show it: every word capitalised.
std::string CapitalizedString(unsigned id) {
  CStringX text(Host().LoadString(id));
  text.CapitalizeWords();
  return text.Str();
}

}  // namespace

bool CExceptionBase::GetErrorMessage(char* buffer, size_t size, unsigned* /*helpContext*/) const {
  if (buffer == nullptr || size == 0) return false;
  if (message_.IsEmpty()) return false;
  // Size 0 was rejected above, so size - 1 cannot wrap. A 600-character message going into a
  // 512-byte buffer copies 511 characters and then the terminator.
  const size_t length = std::min(message_.GetLength(), size - 1);
  std::memcpy(buffer, message_.c_str(), length);
  buffer[length] = '\0';
  return true;
}

int CExceptionBase::ReportError(unsigned style, unsigned /*messageId*/) const {
  std::string text;
  try {
    std::vector<char> buffer(kReportBufferSize);
    if (GetErrorMessage(buffer.data(), buffer.size())) {
      text = buffer.data();
    } else {
      text = kNoMessage;
    }
  } catch (const std::bad_alloc&) {
    return Host().MessageBox(kNoMessageLowMemory, style, 0);
  }
  return Host().MessageBox(text, style, 0);
}

CParmException::CParmException(const std::string& throwerName, std::uint16_t id, const char* name)
    : CExceptionBase(throwerName + ": Exception using parameter " + std::to_string(id) + " - '" +
                     (name ? name : kNoName) + "'") {}

CDatabaseException::CDatabaseException(const ExceptionSource& thrower, const std::string& record)
    : CExceptionBase(thrower.ClassName() + ": Exception in record " + record) {}

CDatabaseException::CDatabaseException(const ExceptionSource& thrower, const std::string& record,
                                       unsigned sectionId)
    : CExceptionBase(thrower.ClassName() + ": Error in record '" + record +
                     "' accessing section '" + CapitalizedString(sectionId) + "'") {}

CDatabaseException::CDatabaseException(const ExceptionSource& thrower, const std::string& record,
                                       unsigned sectionId, unsigned valueId, long line)
    : CExceptionBase(
          line != 0
              ? thrower.ClassName() + ": Error in record '" + record + "', section '" +
                    CapitalizedString(sectionId) + "', line " +
                    CStringX().FormatDouble(static_cast<double>(line), 4).Str()
              : thrower.ClassName() + ": Error in record '" + record + "' accessing value '" +
                    CapitalizedString(valueId) + "' in section '" + CapitalizedString(sectionId) +
                    "'") {}
