// The serial-port control as the program meets it: created by class id through the control
// registry from the built libLinkbox.so, driven by dispatch id, on the simulator's
// pseudo-terminal opened by path.

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <memory>

#include "framework/controls/control_registry.h"
#include "tests/linkbox/linkbox_test_support.h"
#include "tests/sim/sim_transport.h"

namespace {

using kiv::controls::Control;
using kiv::controls::ControlRegistry;
using kiv::controls::InvokeKind;
using kiv::controls::InvokeResult;
using kiv::controls::PropertyBag;
using kiv::controls::Variant;
using linkbox_test::RecordingSink;
using linkbox_test::WaitUntil;

constexpr const char* kClsid = "{B43737C8-156A-11D2-802C-00C04FD7EFC0}";
constexpr const char* kPropPageClsid = "{B43737C9-156A-11D2-802C-00C04FD7EFC0}";

enum Dispid : int32_t {
  kPort = 1, kBaud, kParity, kStopBits, kDataBits, kInput, kOutput, kInBufferSize,
  kOutBufferSize, kHandshaking, kConnect, kDisconnect, kChangeSettings,
};

std::vector<uint8_t> Bytes(const std::string& text) { return {text.begin(), text.end()}; }

// A property set's values as text ("Baud=57600 Port='COM3' ..."), for exact comparison.
std::string Describe(const std::map<std::string, Variant>& values) {
  std::string text;
  for (const auto& [key, value] : values) {
    text += key + "=";
    if (const auto* i = std::get_if<int32_t>(&value)) {
      text += std::to_string(*i);
    } else if (const auto* s = std::get_if<std::string>(&value)) {
      text += "'" + *s + "'";
    } else {
      text += "?";
    }
    text += " ";
  }
  return text;
}

class LinkboxPluginTest : public ::testing::Test {
 protected:
  void SetUp() override {
    linkbox_test::App();
    ControlRegistry::Register(kClsid, "libLinkbox.so");
    control = Create();
    ASSERT_NE(control, nullptr);
    control->SetEventSink(&sink);
  }
  void TearDown() override { control.reset(); }

  std::unique_ptr<Control> Create() {
    std::string error;
    auto made = ControlRegistry::Create(kClsid, nullptr, &error);
    EXPECT_NE(made, nullptr) << error;
    return made;
  }

  Variant Get(int32_t dispid) {
    Variant value;
    EXPECT_EQ(control->Invoke(dispid, InvokeKind::PropertyGet, {}, &value), InvokeResult::Ok) << dispid;
    return value;
  }
  int32_t GetInt(int32_t dispid) { return std::get<int32_t>(Get(dispid)); }
  std::string GetInput() { return std::get<std::string>(Get(kInput)); }
  void Put(int32_t dispid, Variant value) {
    EXPECT_EQ(control->Invoke(dispid, InvokeKind::PropertyPut, {std::move(value)}, nullptr), InvokeResult::Ok)
        << dispid;
  }
  bool Call(int32_t dispid) {
    Variant result;
    EXPECT_EQ(control->Invoke(dispid, InvokeKind::Method, {}, &result), InvokeResult::Ok) << dispid;
    return std::get<bool>(result);
  }
  // Points the control at a port by name, the way a stored property set does.
  void UsePort(const std::string& name) {
    PropertyBag bag;
    control->SaveProperties(bag);
    bag.values["Port"] = name;
    control->LoadProperties(bag);
  }

  RecordingSink sink;
  std::unique_ptr<Control> control;
};

TEST_F(LinkboxPluginTest, RegistryMakesTheControlOnlyForItsOwnClassId) {
  EXPECT_EQ(control->Widget(), nullptr);  // invisible at run time
  ControlRegistry::Register(kPropPageClsid, "libLinkbox.so");
  std::string error;
  EXPECT_EQ(ControlRegistry::Create(kPropPageClsid, nullptr, &error), nullptr);
  EXPECT_NE(error.find("does not make class"), std::string::npos) << error;
  ControlRegistry::Register("{b43737c8-156a-11d2-802c-00c04fd7efc0}", "libLinkbox.so");
  EXPECT_NE(ControlRegistry::Create("{b43737c8-156a-11d2-802c-00c04fd7efc0}", nullptr), nullptr);
}

TEST_F(LinkboxPluginTest, FreshControlHasTheDefaultSettings) {
  EXPECT_EQ(GetInt(kPort), 0);          // COM1
  EXPECT_EQ(GetInt(kBaud), 5);          // 9600
  EXPECT_EQ(GetInt(kParity), 2);        // None
  EXPECT_EQ(GetInt(kStopBits), 0);      // One
  EXPECT_EQ(GetInt(kDataBits), 8);
  EXPECT_EQ(GetInt(kInBufferSize), 4096);
  EXPECT_EQ(GetInt(kOutBufferSize), 4096);
  EXPECT_EQ(GetInt(kHandshaking), 0);
  EXPECT_EQ(GetInput(), "");
}

TEST_F(LinkboxPluginTest, DispatchRefusesWhatAMemberDoesNotOffer) {
  Variant value;
  EXPECT_EQ(control->Invoke(kOutput, InvokeKind::PropertyGet, {}, &value), InvokeResult::NotSupported);
  EXPECT_EQ(control->Invoke(kInput, InvokeKind::PropertyPut, {Variant{std::string("x")}}, nullptr),
            InvokeResult::NotSupported);
  EXPECT_EQ(control->Invoke(kConnect, InvokeKind::PropertyGet, {}, &value), InvokeResult::NotSupported);
  EXPECT_EQ(control->Invoke(99, InvokeKind::Method, {}, &value), InvokeResult::UnknownName);
  EXPECT_EQ(control->Invoke(kBaud, InvokeKind::PropertyPut, {}, nullptr), InvokeResult::BadArgCount);
  EXPECT_EQ(control->Invoke(kBaud, InvokeKind::PropertyPut, {Variant{std::string("9600")}}, nullptr),
            InvokeResult::TypeMismatch);
  EXPECT_EQ(control->Invoke(kOutput, InvokeKind::PropertyPut, {Variant{int32_t{5}}}, nullptr),
            InvokeResult::TypeMismatch);
  EXPECT_EQ(control->Invoke(kConnect, InvokeKind::Method, {Variant{int32_t{1}}}, &value),
            InvokeResult::BadArgCount);
  EXPECT_EQ(GetInt(kBaud), 5);
  EXPECT_TRUE(sink.errors.empty());
}

TEST_F(LinkboxPluginTest, ConnectPutsTheRateAndStopBitsInForceOnThePort) {
  // A pseudo-terminal keeps the rate and the stop bits it is given but always runs eight
  // data bits without parity, so those two are checked on the in-memory port instead.
  const struct {
    const char* name;
    int32_t baud, stopBits;
    speed_t speed;
    bool twoStops;
  } cases[] = {
      {"19200 two", 6, 2, B19200, true},
      {"1200 one", 2, 0, B1200, false},
      {"115200 one", 9, 0, B115200, false},
      {"300 two", 1, 2, B300, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SimTransport sim;
    // A second descriptor on the same terminal, opened before the control takes the port
    // for itself, shows the settings the control put in force.
    int view = ::open(sim.SlavePath().c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(view, 0);
    UsePort(sim.SlavePath());
    Put(kBaud, int32_t{c.baud});
    Put(kStopBits, int32_t{c.stopBits});
    ASSERT_TRUE(Call(kConnect));
    struct termios tio {};
    ASSERT_EQ(::tcgetattr(view, &tio), 0);
    EXPECT_EQ(cfgetospeed(&tio), c.speed);
    EXPECT_EQ((tio.c_cflag & CSTOPB) != 0, c.twoStops);
    EXPECT_EQ(tio.c_lflag & (ECHO | ICANON), 0u);
    EXPECT_TRUE(Call(kDisconnect));
    ::close(view);
  }
  EXPECT_TRUE(sink.errors.empty());
}

TEST_F(LinkboxPluginTest, OutputReachesTheFarSideExactly) {
  SimTransport sim;
  UsePort(sim.SlavePath());
  ASSERT_TRUE(Call(kConnect));
  // What the PV monitor sends: form feed, the value with four decimals, CR LF; then bytes
  // of the upper half and a zero byte, which pass unchanged.
  const std::string line = "\x0c" "42.1250\r\n";
  const std::string high("\xB0\xB2\x00\xFF", 4);
  Put(kOutput, line);
  Put(kOutput, high);
  ASSERT_TRUE(sim.WaitForReceived(line.size() + high.size(), std::chrono::seconds(5)));
  EXPECT_EQ(sim.ReceivedBytes(), Bytes(line + high));
  EXPECT_TRUE(Call(kDisconnect));
  EXPECT_TRUE(sink.errors.empty());
}

TEST_F(LinkboxPluginTest, OutputQueuedWhileDisconnectedGoesOutRightAfterConnect) {
  SimTransport sim;
  UsePort(sim.SlavePath());
  Put(kOutput, std::string("early\r\n"));
  linkbox_test::Settle();
  EXPECT_EQ(sim.ReceivedCount(), 0u);
  ASSERT_TRUE(Call(kConnect));
  ASSERT_TRUE(sim.WaitForReceived(7, std::chrono::seconds(5)));
  EXPECT_EQ(sim.ReceivedBytes(), Bytes("early\r\n"));
  EXPECT_TRUE(Call(kDisconnect));
}

TEST_F(LinkboxPluginTest, TextQueuedJustBeforeDisconnectIsStillWritten) {
  SimTransport sim;
  UsePort(sim.SlavePath());
  ASSERT_TRUE(Call(kConnect));
  Put(kOutput, std::string("\x0c" "7.0000\r\n"));
  EXPECT_TRUE(Call(kDisconnect));
  ASSERT_TRUE(sim.WaitForReceived(9, std::chrono::seconds(5)));
  EXPECT_EQ(sim.ReceivedBytes(), Bytes("\x0c" "7.0000\r\n"));
}

TEST_F(LinkboxPluginTest, ReceivedBytesRaiseInputAndReadBackOnce) {
  SimTransport sim;
  UsePort(sim.SlavePath());
  ASSERT_TRUE(Call(kConnect));
  std::string received;
  sink.onInput = [&] { received += GetInput(); };
  const std::string block("PV 12.5\x00\xB0\r\n", 11);
  sim.Send(Bytes(block));
  ASSERT_TRUE(WaitUntil([&] { return received.size() >= block.size(); }));
  EXPECT_EQ(received, block);
  EXPECT_GE(sink.inputEvents, 1);
  EXPECT_LE(sink.inputEvents, static_cast<int>(block.size()));
  EXPECT_EQ(GetInput(), "");  // emptied by the reads

  // Without reading at the event, the bytes wait in the input buffer.
  sink.onInput = nullptr;
  const int before = sink.inputEvents;
  sim.Send(Bytes("abc"));
  ASSERT_TRUE(WaitUntil([&] { return sink.inputEvents > before; }));
  std::string later = GetInput();
  ASSERT_TRUE(WaitUntil([&] {
    later += GetInput();
    return later.size() >= 3;
  }));
  EXPECT_EQ(later, "abc");
  EXPECT_EQ(GetInput(), "");
  EXPECT_TRUE(Call(kDisconnect));
  EXPECT_TRUE(sink.errors.empty());
}

TEST_F(LinkboxPluginTest, DisconnectEndsTheThreadsAndFreesThePortForTheNextConnect) {
  SimTransport sim;
  UsePort(sim.SlavePath());
  EXPECT_TRUE(Call(kDisconnect));  // not connected: TRUE, nothing reported
  ASSERT_TRUE(Call(kConnect));
  EXPECT_TRUE(Call(kDisconnect));
  EXPECT_TRUE(Call(kDisconnect));
  // Settings may change again, and the port opens again.
  Put(kBaud, int32_t{6});
  EXPECT_EQ(GetInt(kBaud), 6);
  ASSERT_TRUE(Call(kConnect));
  Put(kOutput, std::string("again"));
  ASSERT_TRUE(sim.WaitForReceived(5, std::chrono::seconds(5)));
  EXPECT_TRUE(Call(kDisconnect));
  // Bytes that arrive after Disconnect raise nothing.
  const int events = sink.inputEvents;
  sim.Send(Bytes("late"));
  linkbox_test::Settle();
  EXPECT_EQ(sink.inputEvents, events);
  EXPECT_TRUE(sink.errors.empty());
}

TEST_F(LinkboxPluginTest, DestroyingAConnectedControlJoinsItsThreadsAndClosesThePort) {
  SimTransport sim;
  UsePort(sim.SlavePath());
  ASSERT_TRUE(Call(kConnect));
  sim.Send(Bytes("pending input"));
  Put(kOutput, std::string("bye"));
  control.reset();
  ASSERT_TRUE(sim.WaitForReceived(3, std::chrono::seconds(5)));
  EXPECT_EQ(sim.ReceivedBytes(), Bytes("bye"));
  linkbox_test::Settle();  // queued reports of the gone control must not run

  control = Create();
  control->SetEventSink(&sink);
  UsePort(sim.SlavePath());
  EXPECT_TRUE(Call(kConnect));
  EXPECT_TRUE(Call(kDisconnect));
  EXPECT_TRUE(sink.errors.empty());
}

TEST_F(LinkboxPluginTest, EverySetterIsRefusedWhileConnectedWithoutAnError) {
  SimTransport sim;
  UsePort(sim.SlavePath());
  ASSERT_TRUE(Call(kConnect));
  const struct {
    int32_t dispid;
    int32_t value;
    int32_t kept;
  } cases[] = {
      {kPort, 2, 7},  {kBaud, 9, 5},   {kParity, 3, 2},  {kStopBits, 2, 0},         {kDataBits, 7, 8},
      {kInBufferSize, 100, 4096},      {kOutBufferSize, 100, 4096},              {kHandshaking, 1, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.dispid);
    Put(c.dispid, c.value);
    EXPECT_EQ(GetInt(c.dispid), c.kept);
  }
  PropertyBag bag;
  control->SaveProperties(bag);
  EXPECT_EQ(std::get<std::string>(bag.values["Port"]), sim.SlavePath());
  // Output is the one property that works while connected.
  Put(kOutput, std::string("ok"));
  ASSERT_TRUE(sim.WaitForReceived(2, std::chrono::seconds(5)));
  EXPECT_TRUE(Call(kDisconnect));
  EXPECT_TRUE(sink.errors.empty());
}

TEST_F(LinkboxPluginTest, HandshakingTakesEveryValueFromZeroToFour) {
  for (int32_t value : {4, 0, 3, 1, 2}) {
    Put(kHandshaking, value);
    EXPECT_EQ(GetInt(kHandshaking), value);
  }
  PropertyBag bag;
  Put(kHandshaking, int32_t{4});
  control->SaveProperties(bag);
  EXPECT_EQ(std::get<int32_t>(bag.values["Handshaking"]), 4);
}

TEST_F(LinkboxPluginTest, OutOfRangeValuesAreIgnored) {
  Put(kBaud, int32_t{8});
  Put(kParity, int32_t{4});
  Put(kStopBits, int32_t{2});
  Put(kDataBits, int32_t{7});
  Put(kPort, int32_t{3});
  Put(kHandshaking, int32_t{1});
  const struct {
    int32_t dispid;
    int32_t value;
  } cases[] = {
      {kPort, -1},   {kPort, 8},      {kBaud, -1},       {kBaud, 12},        {kParity, -1},
      {kParity, 5},  {kStopBits, -1}, {kStopBits, 3},    {kDataBits, 3},     {kDataBits, 9},
      {kHandshaking, -1}, {kHandshaking, 5}, {kBaud, 65541}, {kPort, -65536},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.dispid << " := " << c.value);
    Put(c.dispid, c.value);
  }
  EXPECT_EQ(GetInt(kPort), 3);
  EXPECT_EQ(GetInt(kBaud), 8);
  EXPECT_EQ(GetInt(kParity), 4);
  EXPECT_EQ(GetInt(kStopBits), 2);
  EXPECT_EQ(GetInt(kDataBits), 7);
  EXPECT_EQ(GetInt(kHandshaking), 1);
  // Numbers of another automation type convert like the automation layer does.
  Put(kBaud, 2.0);
  EXPECT_EQ(GetInt(kBaud), 2);
  Put(kBaud, true);  // automation's true is -1: out of range
  EXPECT_EQ(GetInt(kBaud), 2);
}

TEST_F(LinkboxPluginTest, APortThatCannotBeOpenedFiresErrorWithTheExactText) {
  const struct {
    const char* port;
    const char* message;
    uint32_t code;
  } cases[] = {
      {"/dev/kiv-no-such-port", "Error 2: /dev/kiv-no-such-port not found.", 0x800A0035},
      // Not a terminal: the system's "invalid function".
      {"/dev/null", "Error 1: Unknown error in /dev/null.", 0x800A0035},
      // COM8 is /dev/ttyS7, absent or unusable on a test machine either way.
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.port);
    sink.errors.clear();
    UsePort(c.port);
    EXPECT_FALSE(Call(kConnect));
    ASSERT_EQ(sink.errors.size(), 1u);
    EXPECT_EQ(sink.errors[0].description, c.message);
    EXPECT_EQ(sink.errors[0].code, c.code);
    EXPECT_EQ(sink.errors[0].number, static_cast<int32_t>(c.code & 0xFFFF));
    EXPECT_TRUE(Call(kDisconnect));
  }
}

TEST_F(LinkboxPluginTest, ConnectTwiceReportsThePortAlreadyOpen) {
  SimTransport sim;
  UsePort(sim.SlavePath());
  ASSERT_TRUE(Call(kConnect));
  EXPECT_FALSE(Call(kConnect));
  ASSERT_EQ(sink.errors.size(), 1u);
  EXPECT_EQ(sink.errors[0].description, sim.SlavePath() + " already open.");
  EXPECT_EQ(sink.errors[0].code, 0x800A0037u);
  EXPECT_EQ(sink.errors[0].number, 55);
  // The first connection still works.
  Put(kOutput, std::string("still"));
  ASSERT_TRUE(sim.WaitForReceived(5, std::chrono::seconds(5)));
  EXPECT_TRUE(Call(kDisconnect));
}

TEST_F(LinkboxPluginTest, PropertiesRoundTripThroughAPropertySet) {
  Put(kPort, int32_t{2});
  Put(kBaud, int32_t{8});
  Put(kParity, int32_t{3});
  Put(kStopBits, int32_t{2});
  Put(kDataBits, int32_t{7});
  Put(kHandshaking, int32_t{3});
  PropertyBag bag;
  control->SaveProperties(bag);
  EXPECT_EQ(bag.version, 0x00010000u);
  const std::string expected =
      "Baud=57600 DataBits=7 Handshaking=3 Parity=1 Port='COM3' StopBits=2 ";
  EXPECT_EQ(Describe(bag.values), expected);

  auto other = Create();
  other->LoadProperties(bag);
  PropertyBag again;
  other->SaveProperties(again);
  EXPECT_EQ(Describe(again.values), expected);
  Variant value;
  other->Invoke(kParity, InvokeKind::PropertyGet, {}, &value);
  EXPECT_EQ(std::get<int32_t>(value), 3);

  // Reset brings the defaults back.
  other->ResetProperties();
  other->Invoke(kBaud, InvokeKind::PropertyGet, {}, &value);
  EXPECT_EQ(std::get<int32_t>(value), 5);
}

TEST_F(LinkboxPluginTest, StoredValuesOutsideTheTablesReadBackAsTheFallbacks) {
  const struct {
    const char* key;
    Variant stored;
    int32_t dispid;
    int32_t reads;
  } cases[] = {
      {"Port", std::string("/dev/ttyUSB0"), kPort, 7},
      {"Port", std::string("COM8"), kPort, 7},
      {"Port", std::string("com2"), kPort, 7},  // the names compare exactly
      {"Port", std::string("COM7"), kPort, 6},
      {"Baud", int32_t{4800}, kBaud, 4},
      {"Baud", int32_t{1000}, kBaud, 4},
      {"Baud", int32_t{256000}, kBaud, 11},
      {"Parity", int32_t{2}, kParity, 0},
      {"Parity", int32_t{9}, kParity, 2},
      {"StopBits", int32_t{1}, kStopBits, 1},
      {"StopBits", int32_t{5}, kStopBits, 0},
      {"DataBits", int32_t{12}, kDataBits, 12},
      {"Handshaking", int32_t{4}, kHandshaking, 4},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.key);
    auto fresh = Create();
    PropertyBag bag;
    bag.version = 0x00010000;
    bag.values[c.key] = c.stored;
    fresh->LoadProperties(bag);
    Variant value;
    fresh->Invoke(c.dispid, InvokeKind::PropertyGet, {}, &value);
    EXPECT_EQ(std::get<int32_t>(value), c.reads);
    // Missing keys kept the defaults.
    fresh->Invoke(c.dispid == kDataBits ? kBaud : kDataBits, InvokeKind::PropertyGet, {}, &value);
    EXPECT_EQ(std::get<int32_t>(value), c.dispid == kDataBits ? 5 : 8);
  }
}

TEST_F(LinkboxPluginTest, APropertySetOlderThanVersionOneIsNotRead) {
  PropertyBag bag;
  bag.version = 0x00000100;
  bag.values["Baud"] = int32_t{300};
  bag.values["Port"] = std::string("COM4");
  control->LoadProperties(bag);
  EXPECT_EQ(GetInt(kBaud), 5);
  EXPECT_EQ(GetInt(kPort), 0);
}

}  // namespace
