/*
 * Checks the exception classes, whose messages are built when they are constructed. CParmException
 * joins the thrower's runtime class name, the parameter id and the name that the device object's
 * GetParameterName gives. CDatabaseException joins a record with section and value names loaded
 * through the host's string table. GetErrorMessage copies the message into a caller's buffer, and
 * ReportError shows it through the host's message box. The fixture's ScopedHost installs a
 * HostStub, so string lookups and message boxes reach the stub that each test inspects.
 */
#include "core/exceptions.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "core/host_stub.h"
#include "framework/archive/runtime_class.h"

// A thrower with a runtime class of the framework's object base.
class CTableChecker : public CObject {
  // Gives CTableChecker a runtime class, so a thrower seen only as a CObject is named
  // "CTableChecker".
  KIV_DECLARE_DYNAMIC(CTableChecker)
};
KIV_IMPLEMENT_DYNAMIC(CTableChecker, CObject, 0xFFFF)

namespace {

// Stand-ins for the framework's runtime classes and for a device object.
struct FakeRuntimeClass {
  const char* className;
};

class FakeDevObj {
 public:
  virtual ~FakeDevObj() = default;
  // Returns the address of a function-local static, so every call sees the same instance.
  virtual const FakeRuntimeClass* GetRuntimeClass() const {
    static const FakeRuntimeClass kClass{"CDevObj"};
    return &kClass;
  }
  // 0 and the display name for the one parameter it has (13), 51 otherwise.
  int GetParameterName(std::uint16_t id, std::string& name) {
    // Any id but 13 answers 51 and leaves the name unset; the exception then writes '<No name>'.
    if (id != 13) return 51;
    name = "Damping";
    return 0;
  }
};

// The override is virtual, so a reference to the base class still yields "CDevObjGen".
class CDevObjGen : public FakeDevObj {
 public:
  const FakeRuntimeClass* GetRuntimeClass() const override {
    static const FakeRuntimeClass kClass{"CDevObjGen"};
    return &kClass;
  }
};

// A thrower with a plain, non-virtual GetRuntimeClass, used for the database exceptions.
class CFluidDatabase {
 public:
  const FakeRuntimeClass* GetRuntimeClass() const {
    static const FakeRuntimeClass kClass{"CFluidDatabase"};
    return &kClass;
  }
};

// A device object that names its parameters into a CStringX.
class StringXDevObj {
 public:
  // Takes an int id and a CStringX, so the exception can name a parameter through that signature
  // as well.
  int GetParameterName(int id, CStringX& name) const {
    if (id != 0) return 51;
    name = "Tag ID";
    return 0;
  }
};

// An exception whose message stays empty.
class EmptyException : public CExceptionBase {};

class ExceptionsTest : public ::testing::Test {
 protected:
  // Loads the section and value names used by DatabaseExceptionForms; the messages show them as
  // "Fixed Properties" and "Molecular Weight".
  ExceptionsTest() : scope_(host_) {
    host_.strings[35004] = "FIXED PROPERTIES";
    host_.strings[35018] = "molecular weight";
  }

  HostStub host_;
  // Declared after host_, so it is built once the stub exists and destroyed before it.
  ScopedHost scope_;
};

TEST_F(ExceptionsTest, ParmExceptionNamesTheThrowersClassTheIdAndNoName) {
  CDevObjGen device;
  // A null device object gives '<No name>', and what() returns the same text as Message().
  const CParmException e(&device, nullptr, 20);
  EXPECT_EQ(e.Message().Str(), "CDevObjGen: Exception using parameter 20 - '<No name>'");
  EXPECT_STREQ(e.what(), e.Message().c_str());
  EXPECT_STREQ(e.ClassName(), "CParmException");
}

TEST_F(ExceptionsTest, ParmExceptionTakesTheNameFromTheDeviceObject) {
  CDevObjGen device;
  EXPECT_EQ(CParmException(&device, &device, 13).Message().Str(),
            "CDevObjGen: Exception using parameter 13 - 'Damping'");
  // The device has no parameter 20.
  EXPECT_EQ(CParmException(&device, &device, 20).Message().Str(),
            "CDevObjGen: Exception using parameter 20 - '<No name>'");
  // The id is written as an unsigned 16-bit number.
  EXPECT_EQ(CParmException(&device, &device, static_cast<std::uint16_t>(-1)).Message().Str(),
            "CDevObjGen: Exception using parameter 65535 - '<No name>'");
}

// A null thrower leaves the text before the colon empty, while ExceptionSource::Named supplies
// that text directly.
TEST_F(ExceptionsTest, ThrowerWithoutObjectOrWithAGivenName) {
  CDevObjGen device;
  EXPECT_EQ(CParmException(nullptr, &device, 13).Message().Str(),
            ": Exception using parameter 13 - 'Damping'");
  // The null pointer is typed, so the overload for device objects is chosen.
  const CDevObjGen* none = nullptr;
  EXPECT_EQ(CParmException(none, nullptr, 7).Message().Str(),
            ": Exception using parameter 7 - '<No name>'");
  EXPECT_EQ(CParmException(ExceptionSource::Named("CPvMonitorDialog"), &device, 13).Message().Str(),
            "CPvMonitorDialog: Exception using parameter 13 - 'Damping'");
}

TEST_F(ExceptionsTest, ThrowerOfTheFrameworksObjectBaseAndDeviceNamingIntoCStringX) {
  CTableChecker checker;
  const CObject* object = &checker;
  const StringXDevObj device;
  EXPECT_EQ(CParmException(object, &device, 0).Message().Str(),
            "CTableChecker: Exception using parameter 0 - 'Tag ID'");
  EXPECT_EQ(CParmException(object, &device, 1).Message().Str(),
            "CTableChecker: Exception using parameter 1 - '<No name>'");
  EXPECT_EQ(CDatabaseException(object, "air").Message().Str(),
            "CTableChecker: Exception in record air");
}

// The name comes through the virtual GetRuntimeClass, and a null pointer gives an empty name.
TEST_F(ExceptionsTest, GetClassNameIsTheRuntimeClassNameOrEmpty) {
  CDevObjGen gen;
  const FakeDevObj& base = gen;
  EXPECT_EQ(CExceptionBase::GetClassName(&base).Str(), "CDevObjGen");
  const FakeDevObj* none = nullptr;
  EXPECT_EQ(CExceptionBase::GetClassName(none).Str(), "");
}

// The derived exception is caught as its base, and ClassName still names the derived class.
TEST_F(ExceptionsTest, RangeExceptionIsAParameterException) {
  CDevObjGen device;
  try {
    throw CParmRangeException(&device, &device, 13);
  } catch (const CParmException& e) {
    EXPECT_STREQ(e.ClassName(), "CParmRangeException");
    EXPECT_EQ(e.Message().Str(), "CDevObjGen: Exception using parameter 13 - 'Damping'");
  }
}

TEST_F(ExceptionsTest, DatabaseExceptionForms) {
  CFluidDatabase database;
  EXPECT_EQ(CDatabaseException(&database, "steam").Message().Str(),
            "CFluidDatabase: Exception in record steam");
  // The section id is resolved through the host strings; 99999 has no entry, so its section name
  // below is empty.
  EXPECT_EQ(CDatabaseException(&database, "steam", 35004).Message().Str(),
            "CFluidDatabase: Error in record 'steam' accessing section 'Fixed Properties'");
  // With a line the value is not named; the line is written with one decimal.
  EXPECT_EQ(CDatabaseException(&database, "steam", 35004, 35018, 12).Message().Str(),
            "CFluidDatabase: Error in record 'steam', section 'Fixed Properties', line 12.0");
  // Line 0 names the value before the section.
  EXPECT_EQ(CDatabaseException(&database, "steam", 35004, 35018, 0).Message().Str(),
            "CFluidDatabase: Error in record 'steam' accessing value 'Molecular Weight' in "
            "section 'Fixed Properties'");
  // No record, and a section id the library does not hold.
  EXPECT_EQ(CDatabaseException(&database, "", 99999).Message().Str(),
            "CFluidDatabase: Error in record '' accessing section ''");
  // ClassName names the class without depending on the message.
  EXPECT_STREQ(CDatabaseException(&database, "x").ClassName(), "CDatabaseException");
}

// The copy is cut to fit and always terminated: an 8-byte buffer receives the first 7 characters,
// ": Excep".
TEST_F(ExceptionsTest, GetErrorMessageCopiesCutAndTerminated) {
  const CParmException e(nullptr, nullptr, 20);  // ": Exception using parameter 20 - '<No name>'"
  const std::string message = e.Message().Str();

  char buffer[8];
  std::memset(buffer, 'x', sizeof buffer);
  EXPECT_TRUE(e.GetErrorMessage(buffer, sizeof buffer));
  EXPECT_STREQ(buffer, message.substr(0, 7).c_str());

  char large[128];
  EXPECT_TRUE(e.GetErrorMessage(large, sizeof large));
  EXPECT_EQ(std::string(large), message);

  char exact[64];
  // A buffer of exactly the message length plus one holds the whole message.
  EXPECT_TRUE(e.GetErrorMessage(exact, message.size() + 1));
  EXPECT_EQ(std::string(exact), message);

  buffer[0] = 'x';
  // A zero size, a null buffer or an empty message answers false and writes nothing, so buffer[0]
  // keeps its 'x'.
  EXPECT_FALSE(e.GetErrorMessage(buffer, 0));
  EXPECT_EQ(buffer[0], 'x');
  EXPECT_FALSE(e.GetErrorMessage(nullptr, 8));
  EXPECT_FALSE(EmptyException().GetErrorMessage(buffer, sizeof buffer));
  EXPECT_EQ(buffer[0], 'x');
}

// The host's queued answer becomes ReportError's result, and the style flags reach the message box
// unchanged.
TEST_F(ExceptionsTest, ReportErrorShowsTheMessageAndAnswersTheButton) {
  host_.answers.push_back(mb::kIdRetry);
  const CParmException e(ExceptionSource::Named("CDevObjGen"), nullptr, 20);
  EXPECT_EQ(e.ReportError(mb::kRetryCancel | mb::kIconError), mb::kIdRetry);
  ASSERT_EQ(host_.messages.size(), 1u);
  EXPECT_EQ(host_.messages[0].text, "CDevObjGen: Exception using parameter 20 - '<No name>'");
  EXPECT_EQ(host_.messages[0].style, mb::kRetryCancel | mb::kIconError);
}

// An empty message shows a fixed text in the default mb::kOk style, and that box answers kIdOk.
TEST_F(ExceptionsTest, ReportErrorOfAnEmptyMessage) {
  EXPECT_EQ(EmptyException().ReportError(), mb::kIdOk);
  ASSERT_EQ(host_.messages.size(), 1u);
  EXPECT_EQ(host_.messages[0].text, "No error message is available");
  EXPECT_EQ(host_.messages[0].style, mb::kOk);
}

// The 600-character record makes the message longer than the shown text, which is cut to its first
// 511 characters.
TEST_F(ExceptionsTest, ReportErrorShowsAtMost511Characters) {
  CFluidDatabase database;
  const std::string record(600, 'r');
  const CDatabaseException e(&database, record);
  ASSERT_GT(e.Message().GetLength(), 511u);
  e.ReportError();
  ASSERT_EQ(host_.messages.size(), 1u);
  EXPECT_EQ(host_.messages[0].text, e.Message().Str().substr(0, 511));
}

// Both exception classes derive from std::exception, so a catch of the base class sees the built
// message through what().
TEST_F(ExceptionsTest, ThrownByValueAndCaughtAsTheBaseOrAsStdException) {
  CDevObjGen device;
  bool caught = false;
  try {
    throw CParmException(&device, &device, 13);
  } catch (const CExceptionBase& e) {
    caught = true;
    e.ReportError();
  }
  EXPECT_TRUE(caught);
  EXPECT_EQ(host_.messages.size(), 1u);

  try {
    throw CDatabaseException(&device, "table");
  } catch (const std::exception& e) {
    EXPECT_STREQ(e.what(), "CDevObjGen: Exception in record table");
  }
}

}  // namespace
