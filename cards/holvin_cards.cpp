#include "cards/holvin_cards.h"

#include <QLabel>
#include <QLineEdit>
#include <algorithm>
#include <charconv>
#include <cmath>

#include "cards/card_text.h"
#include "cards/device_sheets.h"
#include "core/host.h"
#include "core/number_text.h"
#include "framework/text_codec.h"

namespace {

constexpr uint16_t kRadioFlags = STATUS_ANY_CHANGE | STATUS_SPARE_0040 | STATUS_MANAGE_ENABLE;      // 0x2060
constexpr uint16_t kListFlags = STATUS_SPARE_0800 | STATUS_SPARE_0040 | STATUS_MANAGE_ENABLE;       // 0x0860
constexpr uint16_t kEditFlags = STATUS_MANAGE_READONLY | STATUS_SPARE_0040 | STATUS_MANAGE_ENABLE;  // 0x0260

constexpr unsigned kStrOutputModeQuestion = 31081;
constexpr unsigned kStrNormalMode = 32041;
constexpr unsigned kStrPv1OutputMode = 34845;
constexpr unsigned kStrPv2OutputMode = 34846;
constexpr unsigned kStrPv3OutputMode = 34847;
constexpr unsigned kStrPv4OutputMode = 34848;
constexpr unsigned kStrEnterNumber = 61713;       // "Please enter a number."
constexpr unsigned kStrNumberBetween = 61715;     // "Please enter a number between %1 and %2."

std::string String(unsigned id) { return Host().LoadString(id); }

// A float as the number edits show it: six significant digits.
std::string FloatText(float value) {
  char buffer[48];
  const auto [end, error] =
      std::to_chars(buffer, buffer + sizeof buffer, static_cast<double>(value), std::chars_format::general, 6);
  return error == std::errc() ? std::string(buffer, end) : std::string("0");
}

void ReplaceFirst(std::string& text, const std::string& marker, const std::string& value) {
  const size_t at = text.find(marker);
  if (at != std::string::npos) text.replace(at, marker.size(), value);
}

}  // namespace

// ---------------------------------------------------------------------------------------
// CBaseIout2CalPage

CBaseIout2CalPage::CBaseIout2CalPage(CKivView* view, uint32_t helpId, uint32_t captionId)
    : CTabCard(kTemplate, helpId, captionId, view) {
  // Neither control is on the template: the two bindings only read the values.
  AddText(&configurationText_, STATUS_SPARE_0800 | STATUS_READABLE, kConfigurationControl, kIout2Configuration);
  AddChoice(&communicationMode_, STATUS_ANY_CHANGE | STATUS_READABLE, kCommunicationControl, kCommunicationMode);
}

bool CBaseIout2CalPage::OnInitDialog() {
  CTabCard::OnInitDialog();
  for (auto [control, binding] : {std::pair{kModeValueEdit, int{kConfigurationBinding}},
                                  std::pair{kPercentageEdit, int{kCommunicationBinding}}}) {
    if (auto* edit = Control<QLineEdit>(static_cast<int>(control))) {
      const int index = binding;
      connect(edit, &QLineEdit::textChanged, this, [this, index] { OnEditChanged(index); });
    }
  }
  WatchClick(kSetMode, [this] { OnSetMode(); });
  WatchClick(kClearMode, [this] { OnClearMode(); });
  WatchClick(kZeroCorrect, [this] { OnZeroCorrect(); });
  WatchClick(kSpanCorrect, [this] { OnSpanCorrect(); });
  WatchClick(kSetOutputTo, [this] { OnSetOutputTo(); });
  WatchClick(kClearOutputMode, [this] { OnClearOutputMode(); });
  return true;
}

void CBaseIout2CalPage::OnEditChanged(int binding) {
  // The card's own loads are no edits; and an edit here never makes the card count as
  // modified (so leaving it is never refused).
  if (exchanging_) return;
  OnBindingChanged(binding);
  SetModified(false);
}

void CBaseIout2CalPage::ExchangeFloat(CCardExchange& dx, unsigned controlId, float& value) {
  auto* edit = Control<QLineEdit>(static_cast<int>(controlId));
  if (edit == nullptr) return;
  if (dx.Loading()) {
    const QString shown = QString::fromStdString(FloatText(value));
    if (edit->text() != shown) edit->setText(shown);
    return;
  }
  double number = 0.0;
  if (!ParseWholeNumber(ToWindows1252(edit->text()), number)) {
    Host().Beep();
    Host().MessageBox(String(kStrEnterNumber), mb::kOk | mb::kIconExclamation, kStrEnterNumber);
    dx.Fail(edit);
  }
  value = static_cast<float>(number);
}

void CBaseIout2CalPage::NormalizePercentageEdit() {
  auto* edit = Control<QLineEdit>(static_cast<int>(kPercentageEdit));
  if (edit == nullptr) return;
  const std::string text = ToWindows1252(edit->text());
  const std::string normal = card_text::NormalizeOutputText(text, '.');
  if (normal != text) edit->setText(FromWindows1252(normal));
}

void CBaseIout2CalPage::ExchangePercentage(CCardExchange& dx) {
  ExchangeFloat(dx, kPercentageEdit, outputPercentage_);
  if (dx.Saving()) {
    // Tessel communication takes -200 to 200 %, the analog output -1.25 to 105.9 %.
    const bool tessel = communicationMode_ == 1;
    const float low = tessel ? -200.0f : -1.25f;
    const float high = tessel ? 200.0f : 105.9f;
    if (outputPercentage_ < low || outputPercentage_ > high) {
      std::string message = String(kStrNumberBetween);
      ReplaceFirst(message, "%1", FloatText(low));
      ReplaceFirst(message, "%2", FloatText(high));
      Host().Beep();
      Host().MessageBox(message, mb::kOk | mb::kIconExclamation, kStrNumberBetween);
      dx.Fail(Control(static_cast<int>(kPercentageEdit)));
    }
  }
  NormalizePercentageEdit();
}

void CBaseIout2CalPage::ExchangeControl(CCardExchange& dx, int controlId) {
  struct Guard {
    bool& flag;
    bool saved;
    explicit Guard(bool& f) : flag(f), saved(f) { flag = true; }
    ~Guard() { flag = saved; }
  } guard(exchanging_);
  switch (controlId) {
    case kModeValueEdit: ExchangeFloat(dx, kModeValueEdit, modeValue_); break;
    case kCorrectValueEdit: ExchangeFloat(dx, kCorrectValueEdit, correctValue_); break;
    case kPercentageEdit: ExchangePercentage(dx); break;
    case -1:
      CTabCard::ExchangeControl(dx, controlId);
      ExchangeFloat(dx, kCorrectValueEdit, correctValue_);
      ExchangeFloat(dx, kModeValueEdit, modeValue_);
      ExchangePercentage(dx);
      break;
    default: break;
  }
}

void CBaseIout2CalPage::OnSetMode() {
  if (!UpdateControl(true, kModeValueEdit)) return;
  WriteNumber(kIout2SetOutput, modeValue_, 0);
}

void CBaseIout2CalPage::OnClearMode() { WriteCommand(kIout2ClearOutput, commandArgument_, 0); }

void CBaseIout2CalPage::CorrectWith(uint16_t parameterId) {
  if (!UpdateControl(true, kCorrectValueEdit)) return;
  // The trim values are counts: the correction goes out as the command argument, the
  // nearest whole number (the parameter refuses one outside its range).
  constexpr float kLargest = 2147483520.0f;  // the largest float below 2^31
  WriteCommand(parameterId, static_cast<int32_t>(std::lround(std::clamp(correctValue_, -kLargest, kLargest))), 0);
}

void CBaseIout2CalPage::OnZeroCorrect() { CorrectWith(kZeroCorrectId); }

void CBaseIout2CalPage::OnSpanCorrect() { CorrectWith(kSpanCorrectId); }

void CBaseIout2CalPage::OnSetOutputTo() {
  const unsigned question = kStrOutputModeQuestion;
  if (Host().MessageBox(String(question), mb::kYesNo | mb::kIconQuestion, question) != mb::kIdYes) return;
  if (!UpdateControl(true, kPercentageEdit)) return;
  // A card without a PV output (id 0) writes nothing.
  if (setOutputId_ == 0) return;
  if (WriteNumber(setOutputId_, outputPercentage_, 0)) outputModeSet_ = 1;
}

void CBaseIout2CalPage::OnClearOutputMode() {
  if (clearOutputId_ == 0) return;
  if (WriteCommand(clearOutputId_, commandArgument_, 0)) outputModeSet_ = 0;
}

void CBaseIout2CalPage::ShowMode(unsigned stringId) {
  if (auto* label = Control<QLabel>(static_cast<int>(kModeText))) label->setText(FromWindows1252(String(stringId)));
}

void CBaseIout2CalPage::OnParamNotify(uint16_t parameterId, uint16_t status) {
  CTabCard::OnParamNotify(parameterId, status);
  if (parameterId == 78) {
    unsigned mode = kStrNormalMode;
    if (outputModeSet_ != 0) {
      // The second output's configuration tells which PV the output mode drives.
      if (configurationText_ == "Mass Flow") {
        mode = kStrPv2OutputMode;
      } else if (configurationText_ == "Volume Flow") {
        mode = kStrPv1OutputMode;
      } else if (configurationText_ == "Temperature") {
        mode = kStrPv3OutputMode;
      } else {
        mode = kStrPv4OutputMode;
      }
    }
    ShowMode(mode);
  } else if (parameterId == 82 && (status & 0x00FF) == 0) {
    ShowMode(kStrNormalMode);
  }
}

CHolvinIout2CalPage::CHolvinIout2CalPage(CKivView* view, uint32_t helpId, uint32_t captionId)
    : CBaseIout2CalPage(view, helpId, captionId) {
  SetOutputIds(78, 82);
}

// ---------------------------------------------------------------------------------------
// CBaseIoutConfPage

CBaseIoutConfPage::CBaseIoutConfPage(CKivView* view, uint32_t helpId, uint32_t captionId)
    : CTabCard(kTemplate, helpId, captionId, view) {}

bool CBaseIoutConfPage::OnInitDialog() {
  CTabCard::OnInitDialog();
  if (BindingCount() < kBindings) return true;
  // The lists get their entries now, as on the other cards: the whole exchange selects the
  // member's text in a list without filling it.
  for (int binding : {kIout1Binding, kIout2Binding, kFailsafeBinding}) FillCombo(binding);
  WatchSelection(kIout1List, kIout1Binding);
  WatchSelection(kIout2List, kIout2Binding);
  WatchSelection(kFailsafeList, kFailsafeBinding);
  WatchTextEdit(kCutoffEdit, kCutoffBinding);
  WatchClick(kCutoffOn, [this] {
    if (cutoffEnable_ != 0) OnBindingChanged(kCutoffEnableBinding);
  });
  WatchClick(kCutoffOff, [this] {
    if (cutoffEnable_ != 1) OnBindingChanged(kCutoffEnableBinding);
  });
  return true;
}

void CBaseIoutConfPage::ExchangeControl(CCardExchange& dx, int controlId) {
  // The bindings are the subclass's; without them there is nothing to exchange.
  if (BindingCount() < kBindings) return;
  auto list = [&](int binding) {
    if (!Binding(binding).Has(STATUS_DIRTY)) ExchangeComboText(dx, true, binding);
  };
  switch (controlId) {
    case kIout1List: list(kIout1Binding); break;
    case kIout2List: list(kIout2Binding); break;
    case kFailsafeList: list(kFailsafeBinding); break;
    case kCutoffEdit: ExchangeCleanText(dx, kCutoffBinding); break;
    case kCutoffOn:
      if (!Binding(kCutoffEnableBinding).Has(STATUS_DIRTY)) ExchangeRadio(dx, true, kCutoffEnableBinding);
      break;
    case -1:
      CTabCard::ExchangeControl(dx, controlId);
      if (dx.Loading()) RefillReadOnlyLists({kIout1Binding, kIout2Binding, kFailsafeBinding});
      ExchangeComboText(dx, false, kIout1Binding);
      ExchangeComboText(dx, false, kIout2Binding);
      ExchangeComboText(dx, false, kFailsafeBinding);
      ExchangeText(dx, false, kCutoffBinding);
      ExchangeRadio(dx, false, kCutoffEnableBinding);
      break;
    default: break;
  }
}

CHolvinIoutConfPage::CHolvinIoutConfPage(CKivView* view, uint32_t helpId, uint32_t captionId)
    : CBaseIoutConfPage(view, helpId, captionId) {
  AddText(&iout1_, kListFlags, kIout1List, 543);
  AddText(&iout2_, kListFlags, kIout2List, 544);
  AddText(&failsafe_, kListFlags, kFailsafeList, 548);
  AddText(&cutoff_, kEditFlags, kCutoffEdit, 547);
  const int enable = AddChoice(&cutoffEnable_, kRadioFlags, kCutoffOn, 546);
  Binding(enable).AddControl(kCutoffOff);
}

bool CHolvinIoutConfPage::OnInitDialog() { return CBaseIoutConfPage::OnInitDialog(); }

// ---------------------------------------------------------------------------------------
// CBaseMassCalcPage

const unsigned CBaseMassCalcPage::kEdits[kBindings] = {kAlgorithmList, 1669, 1622, 1647, 1670, 1671,
                                                       1639,           1640, 1641, 1642, 1643};
const unsigned CBaseMassCalcPage::kUnitsLabels[kBindings] = {0, 1661, 1662, 1663, 1664, 1665, 1666, 0, 0, 0, 0};

CBaseMassCalcPage::CBaseMassCalcPage(CKivView* view, uint32_t helpId, uint32_t captionId)
    : CTabCard(kTemplate, helpId, captionId, view) {}

bool CBaseMassCalcPage::OnInitDialog() {
  CTabCard::OnInitDialog();
  if (BindingCount() < kBindings) return true;
  WatchSelection(kAlgorithmList, kAlgorithmBinding);
  for (int binding = kFirstCoefficientBinding; binding <= kLastLimitBinding; ++binding) {
    WatchTextEdit(kEdits[binding], binding);
  }
  return true;
}

void CBaseMassCalcPage::ExchangeControl(CCardExchange& dx, int controlId) {
  if (BindingCount() < kBindings) return;
  if (controlId == -1) {
    CTabCard::ExchangeControl(dx, controlId);
    ExchangeComboText(dx, false, kAlgorithmBinding);
    for (int binding = kFirstCoefficientBinding; binding <= kLastCoefficientBinding; ++binding) {
      ExchangeText(dx, false, binding);
      ShowUnitsText(binding, kUnitsLabels[binding]);
    }
    for (int binding = kFirstLimitBinding; binding <= kLastLimitBinding; ++binding) ExchangeText(dx, false, binding);
    return;
  }
  if (controlId == static_cast<int>(kAlgorithmList)) {
    if (!Binding(kAlgorithmBinding).Has(STATUS_DIRTY)) ExchangeComboText(dx, true, kAlgorithmBinding);
    return;
  }
  for (int binding = kFirstCoefficientBinding; binding <= kLastLimitBinding; ++binding) {
    if (controlId != static_cast<int>(kEdits[binding])) continue;
    // The units follow a clean value only.
    if (ExchangeCleanText(dx, binding) && kUnitsLabels[binding] != 0) ShowUnitsText(binding, kUnitsLabels[binding]);
    return;
  }
}

CHolvinMassCalcPage::CHolvinMassCalcPage(CKivView* view, uint32_t helpId, uint32_t captionId)
    : CBaseMassCalcPage(view, helpId, captionId) {
  AddText(&texts_[0], kListFlags, kAlgorithmList, 545);
  for (int i = 0; i < 3; ++i) {
    AddText(&texts_[1 + i], kEditFlags, kEdits[1 + i], static_cast<uint16_t>(533 + i));
  }
  for (int i = 0; i < 3; ++i) {
    AddText(&texts_[4 + i], kEditFlags, kEdits[4 + i], static_cast<uint16_t>(536 + i));
  }
  AddText(&texts_[7], kEditFlags, kEdits[7], 541);
  AddText(&texts_[8], kEditFlags, kEdits[8], 539);
  AddText(&texts_[9], kEditFlags, kEdits[9], 542);
  AddText(&texts_[10], kEditFlags, kEdits[10], 540);
}

bool CHolvinMassCalcPage::OnInitDialog() { return CBaseMassCalcPage::OnInitDialog(); }

// ---------------------------------------------------------------------------------------
// Holvin configure cards

namespace {

constexpr uint16_t kNo = CStatus::kNoParameter;

// One PV's row: its parameter ids and how many of the hidden groups it hides.
struct HolvinPv {
  CBaseFenwaConfigurePage::Ids ids;
  int hiddenGroups;
};
constexpr HolvinPv kHolvinPvs[] = {
    {{51, 26, 30, kNo, 9, 1, 5, 13, kNo, kNo, kNo, 522, 114}, 1},
    {{52, 27, 31, kNo, 10, 2, 6, 14, kNo, kNo, kNo, kNo, 555}, 2},
    {{53, 28, 32, kNo, 11, 3, 7, kNo, kNo, kNo, kNo, kNo, kNo}, 3},
    {{54, 29, 33, kNo, 12, 4, 8, kNo, kNo, kNo, kNo, kNo, kNo}, 3},
};

const HolvinPv& PvRow(int pv) { return kHolvinPvs[std::clamp(pv, 1, 4) - 1]; }

}  // namespace

CHolvinConfigurePage::CHolvinConfigurePage(CKivView* view, uint32_t helpId, uint32_t captionId, int pv)
    : CBaseFenwaConfigurePage(view, helpId, captionId, PvRow(pv).ids), pv_(pv) {}

bool CHolvinConfigurePage::OnInitDialog() {
  CBaseFenwaConfigurePage::OnInitDialog();
  const int groups = PvRow(pv_).hiddenGroups;
  // Hidden on every card: the second range, the units mode and the specific gravity.
  HideControls({1476, 1477, 1475, 1478, 1373, 1656, 1468, 1655});
  // Besides, from the mass card on: the user coefficient.
  if (groups >= 2) HideControls({1568, 1595});
  // Besides, on the temperature and density cards: the SV units and the damping.
  if (groups >= 3) HideControls({1248, 1657, 1693, 1220, 1054});
  return true;
}

namespace {
template <typename Card>
void RegisterWithOwnIds(const char* name) {
  cards::RegisterCardFactory(name, [](CKivView* view, uint32_t, uint32_t) {
    return std::unique_ptr<CTabCard>(std::make_unique<Card>(view, Card::kHelpId, Card::kCaptionId));
  });
}
}  // namespace

void cards::RegisterHolvinConfigureCards() {
  RegisterWithOwnIds<CHolvinConfigure1Page>("CHolvinConfigure1Page");
  RegisterWithOwnIds<CHolvinConfigure2Page>("CHolvinConfigure2Page");
  RegisterWithOwnIds<CHolvinConfigure3Page>("CHolvinConfigure3Page");
  RegisterWithOwnIds<CHolvinConfigure4Page>("CHolvinConfigure4Page");
}
