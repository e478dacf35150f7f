#pragma once
// The program's exceptions: a failed synchronous access to a device parameter
// (CParmException, CParmRangeException) and an error in an engineering table file
// (CDatabaseException). Each carries a ready-made message that starts with the runtime-class
// name of the object that threw, and can show it in a message box through the host.
//
// Throw by value and catch by reference; nothing is allocated by hand and nothing needs
// deleting:
//     throw CParmException(this, this, id);
//     ...
//     catch (const CExceptionBase& e) { e.ReportError(); }

#include <concepts>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <string>
#include <string_view>

#include "core/host.h"
#include "core/stringx.h"

// Objects that know their runtime class: the framework's CObject and everything derived
// from it (GetRuntimeClass()->className).
template <typename T>
concept HasRuntimeClass = requires(const T& object) {
  { object.GetRuntimeClass()->className } -> std::convertible_to<const char*>;
};

// The throwing object, as far as an exception needs it: its runtime-class name, taken when
// the exception is made. Built from a pointer to an object with a runtime class (nullptr:
// no object, empty name) or, for throwers without one, from a class name given as text.
class ExceptionSource {
 public:
  ExceptionSource() = default;
  ExceptionSource(std::nullptr_t) {}  // NOLINT: implicit by design
  template <typename T>
    requires HasRuntimeClass<T>
  ExceptionSource(const T* object) {  // NOLINT: implicit by design
    if (object && object->GetRuntimeClass() && object->GetRuntimeClass()->className) {
      name_ = object->GetRuntimeClass()->className;
    }
  }
  static ExceptionSource Named(std::string_view className) {
    ExceptionSource source;
    source.name_ = std::string(className);
    return source;
  }

  const std::string& ClassName() const { return name_; }

 private:
  std::string name_;
};

// Device objects that can name their parameters: GetParameterName(id, text) answering 0
// and the display name when the device has that parameter (text a std::string or CStringX).
template <typename D>
concept NamesParametersInString = requires(D& device, std::uint16_t id, std::string& name) {
  { device.GetParameterName(id, name) } -> std::convertible_to<int>;
};
template <typename D>
concept NamesParametersInStringX = requires(D& device, std::uint16_t id, CStringX& name) {
  { device.GetParameterName(id, name) } -> std::convertible_to<int>;
};
template <typename D>
concept NamesParameters = NamesParametersInString<D> || NamesParametersInStringX<D>;

class CExceptionBase : public std::exception {
 public:
  // The longest message ReportError shows: its buffer holds 512 bytes with the terminator.
  static constexpr size_t kReportBufferSize = 512;

  ~CExceptionBase() override = default;

  // The runtime-class name of the exception itself.
  virtual const char* ClassName() const { return "CExceptionBase"; }

  // The runtime-class name of an object; empty for no object.
  template <typename T>
    requires HasRuntimeClass<T>
  static CStringX GetClassName(const T* object) {
    return CStringX(ExceptionSource(object).ClassName());
  }

  const CStringX& Message() const { return message_; }
  const char* what() const noexcept override { return message_.c_str(); }

  // Copies the message into buffer, cut to size - 1 characters and terminated. False, with
  // the buffer untouched, when buffer is null, size is 0 or the message is empty. The help
  // context is not used.
  bool GetErrorMessage(char* buffer, size_t size, unsigned* helpContext = nullptr) const;

  // Shows the message (at most 511 characters; "No error message is available" when it is
  // empty) in the host's message box of the given style and answers the button pressed.
  // The message id is not used.
  int ReportError(unsigned style = mb::kOk, unsigned messageId = 0) const;

 protected:
  CExceptionBase() = default;
  explicit CExceptionBase(std::string message) : message_(std::move(message)) {}
  void AppendToMessage(const std::string& text) { message_.Str() += text; }

 private:
  CStringX message_;
};

// A failed access to parameter id. Message:
//   N + ": Exception using parameter " + id + " - '" + name + "'"
// with N the thrower's class name and name the device's display name of the parameter, or
// "<No name>" when no device is given or it has no such parameter.
class CParmException : public CExceptionBase {
 public:
  CParmException(const ExceptionSource& thrower, std::nullptr_t, std::uint16_t id)
      : CParmException(thrower.ClassName(), id, nullptr) {}

  template <typename D>
    requires NamesParameters<D>
  CParmException(const ExceptionSource& thrower, D* device, std::uint16_t id)
      : CParmException(thrower.ClassName(), id, NameOf(device, id).c_str()) {}

  const char* ClassName() const override { return "CParmException"; }

 protected:
  // name null: "<No name>".
  CParmException(const std::string& throwerName, std::uint16_t id, const char* name);

 private:
  template <typename D>
  static std::string NameOf(D* device, std::uint16_t id) {
    if (!device) return kNoName;
    if constexpr (NamesParametersInString<D>) {
      std::string name;
      if (device->GetParameterName(id, name) != 0) return kNoName;
      return name;
    } else {
      CStringX name;
      if (device->GetParameterName(id, name) != 0) return kNoName;
      return name.Str();
    }
  }

  static constexpr const char* kNoName = "<No name>";
};

// A parameter value out of its range; the same message as CParmException.
class CParmRangeException : public CParmException {
 public:
  using CParmException::CParmException;
  const char* ClassName() const override { return "CParmRangeException"; }
};

// An error in a table file. Section and value names are the texts of their string ids
// (through the host) with every word capitalised; the line is written with
// CStringX::FormatDouble and 4 decimals (12 gives 12.0).
class CDatabaseException : public CExceptionBase {
 public:
  // N + ": Exception in record " + record
  CDatabaseException(const ExceptionSource& thrower, const std::string& record);
  // N + ": Error in record '" + record + "' accessing section '" + S + "'"
  CDatabaseException(const ExceptionSource& thrower, const std::string& record,
                     unsigned sectionId);
  // line not 0: N + ": Error in record '" + record + "', section '" + S + "', line " + L
  // line 0:     N + ": Error in record '" + record + "' accessing value '" + V +
  //             "' in section '" + S + "'"
  CDatabaseException(const ExceptionSource& thrower, const std::string& record,
                     unsigned sectionId, unsigned valueId, long line);

  const char* ClassName() const override { return "CDatabaseException"; }

  // Adds a sentence that points the user at the cause (a stray byte in the file, say).
  void AppendDetail(const std::string& detail) { AppendToMessage(detail); }
};
