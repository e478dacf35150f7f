// The lists of a card whose value the transmitter reports and the ONLINE window cannot
// write (a jumper, the meter hardware found, the flow algorithm the wizard sets), as a
// technician meets them: the transmitter uploaded into the ONLINE window, the card turned
// to, and the list shows the value the transmitter holds. The transmitter's value changed
// and uploaded again, the card shows the new one. The lists are filled when a card is
// made, before the first read: a list that is not filled again shows an empty box, or the
// value of the upload before. Time is the fake clock; message boxes are scripted, the
// communication dialogs run on their timers.

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "cards/general_page.h"
#include "cards/local_meter_page.h"
#include "tests/app/live/sim_app_fixture.h"

namespace kivtest {
namespace {

// One list: the kind of simulated transmitter, the card and its list, the parameter the
// list shows, and the change to the transmitter's image that gives it another value.
struct ListCase {
  const char* name;
  int kind;
  const char* card;
  unsigned list;
  uint16_t id;
  std::function<void(DeviceImage&)> change;
};

std::ostream& operator<<(std::ostream& out, const ListCase& c) { return out << c.name; }

// Failsafe Analog Direction: bit 4 of the range-code byte (21), a jumper on the board.
void OtherDirection(DeviceImage& image) { image.SetByte(21, image.Byte(21) ^ 0x10); }

class ReadOnlyListSimTest : public SimAppTest, public ::testing::WithParamInterface<ListCase> {
 protected:
  // Upload from the Device menu while the ONLINE window is open: Yes to closing it, OK to
  // the loop question of the analog box; the window is uploaded again.
  void UploadAgain() {
    script->answers = {mb::kIdYes, mb::kIdOk};
    script->steps.push_back(DriveStep());
    app->OnCommand(device_commands::kCmdUpload);
    Run(10);
    script->messages.clear();
    script->dialogs.clear();
  }

  static std::string ValueOf(CKivDoc* online, uint16_t id) {
    std::string text;
    EXPECT_EQ(online->Device()->ReadParameterText(id, text, 0, CTabCard::kCallerTag), 0) << id;
    return text;
  }

  // The card of the ONLINE window turned to: what its list shows; and whether the list's
  // value can be written there.
  std::string ListText(CKivDoc* online, const ListCase& c, bool* writable = nullptr) {
    auto* sheet = dynamic_cast<CDeviceSheetBase*>(SheetOf(online));
    if (sheet == nullptr) return "(no sheet)";
    // The technician looks at the first card a while before turning to this one.
    sheet->ActivateCard(0);
    Run(40);
    CTabCard* card = sheet->Card(c.card);
    if (card == nullptr) return std::string("(no card ") + c.card + ")";
    sheet->ActivateCard(sheet->GetPageIndex(card));
    Run(5);
    if (writable != nullptr) {
      const int binding = card->FindBinding(c.id);
      *writable = binding >= 0 && card->Binding(binding).Has(STATUS_WRITABLE);
    }
    return ControlText(card, c.list);
  }
};

TEST_P(ReadOnlyListSimTest, TheListShowsTheValueTheTransmitterHolds) {
  const ListCase& c = GetParam();
  ASSERT_TRUE(StartWith(c.kind));
  CKivDoc* online = Upload();
  ASSERT_NE(online, nullptr);
  const std::string first = ValueOf(online, c.id);
  ASSERT_NE(first, "?????");
  bool writable = true;
  EXPECT_EQ(ListText(online, c, &writable), first);
  // The list stands for what the ONLINE window cannot write.
  EXPECT_FALSE(writable);

  if (!c.change) return;
  c.change(*image);
  UploadAgain();
  ASSERT_EQ(device_window::FindOnlineDoc(app->MainFrame()->MdiArea()), online) << Shown();
  const std::string second = ValueOf(online, c.id);
  ASSERT_NE(second, first) << "the transmitter's value did not change";
  EXPECT_EQ(ListText(online, c), second);
}

const ListCase kCases[] = {
    {"ArvoGeneralDirection", 1, "CGeneralPage", CBaseGeneralPage::kDirectionList, 24, OtherDirection},
    {"TamrelGeneralDirection", 2, "CTamrelGeneralPage", CBaseGeneralPage::kDirectionList, 24, OtherDirection},
    {"ElvixGeneralDirection", 3, "CElvixGeneralPage", CBaseGeneralPage::kDirectionList, 24, OtherDirection},
    {"ArvoLocalMeterHardware", 1, "CLocalMeterPage",
     static_cast<unsigned>(CLocalMeterPage::kControls.hardwareList), 136, nullptr},
};

INSTANTIATE_TEST_SUITE_P(Lists, ReadOnlyListSimTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<ListCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace kivtest
