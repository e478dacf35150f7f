#include "cards/device_info_page.h"

#include <QPlainTextEdit>

#include "cards/card_host.h"

namespace {

constexpr uint16_t kTagId = 0;
constexpr uint16_t kTransmitterType = 20;
constexpr uint16_t kFirmwareVersion = 18;
constexpr uint16_t kSerialNumber = 19;
constexpr uint16_t kNotes = 56;
constexpr uint16_t kScratchPad = 34;
constexpr uint16_t kReference = 55;
constexpr uint16_t kInfoFlags = STATUS_MANAGE_READONLY | STATUS_SPARE_0040 | STATUS_MANAGE_ENABLE;  // 0x0260
constexpr uint16_t kNotesFlags = STATUS_SPARE_0800 | STATUS_SPARE_0040 | STATUS_MANAGE_ENABLE;     // 0x0860

}  // namespace

CDeviceInfoPage::CDeviceInfoPage(CKivView* view, uint32_t helpId, uint32_t captionId)
    : CTabCard(kTemplate, helpId, captionId, view) {
  AddText(&tag_, kInfoFlags, kTagControl, kTagId);
  AddText(&type_, kInfoFlags, kTypeControl, kTransmitterType);
  AddText(&firmware_, kInfoFlags, kFirmwareControl, kFirmwareVersion);
  AddText(&serial_, kInfoFlags, kSerialControl, kSerialNumber);
  AddText(&notes_, kNotesFlags, kNotesControl, kNotes);
  AddText(&scratchPad_, kInfoFlags, kScratchPadControl, kScratchPad);
  AddText(&reference_, kInfoFlags, kReferenceControl, kReference);
}

bool CDeviceInfoPage::OnInitDialog() {
  CTabCard::OnInitDialog();
  // Notes is a multi-line control that wraps its lines; the text the binding takes from
  // it carries CR CR LF where the control wrapped (soft line breaks) and CR LF at the
  // user's own line breaks.
  if (auto* notes = Control<QPlainTextEdit>(kNotesControl)) notes->setLineWrapMode(QPlainTextEdit::WidgetWidth);
  WatchTextEdit(kTagControl, kTagBinding);
  WatchTextEdit(kTypeControl, kTypeBinding);
  WatchTextEdit(kFirmwareControl, kFirmwareBinding);
  WatchTextEdit(kSerialControl, kSerialBinding);
  WatchTextEdit(kScratchPadControl, kScratchPadBinding);
  WatchTextEdit(kReferenceControl, kReferenceBinding);
  WatchTextEdit(kNotesControl, [this] { OnNotesChanged(); });
  return true;
}

void CDeviceInfoPage::OnNotesChanged() {
  // The multi-line control reports only the user's edits, so neither the armed bit nor
  // the loading flag is consulted.
  SetBindingFlags(STATUS_DIRTY, true, kNotesBinding);
  SetModified(true);
  InvalidateControl(kNotesControl, true);
}

void CDeviceInfoPage::ExchangeControl(CCardExchange& dx, int controlId) {
  switch (controlId) {
    case kTagControl:
      ExchangeCleanText(dx, kTagBinding);
      RefreshTitle();
      break;
    case kTypeControl: ExchangeCleanText(dx, kTypeBinding); break;
    case kFirmwareControl: ExchangeCleanText(dx, kFirmwareBinding); break;
    case kSerialControl: ExchangeCleanText(dx, kSerialBinding); break;
    case kScratchPadControl: ExchangeCleanText(dx, kScratchPadBinding); break;
    case kNotesControl: ExchangeCleanText(dx, kNotesBinding); break;
    case kReferenceControl: ExchangeCleanText(dx, kReferenceBinding); break;
    case -1:
      CTabCard::ExchangeControl(dx, controlId);
      for (int binding : {kTypeBinding, kSerialBinding, kFirmwareBinding, kTagBinding, kReferenceBinding,
                          kScratchPadBinding, kNotesBinding}) {
        ExchangeText(dx, false, binding);
      }
      break;
    default: break;
  }
}

void CDeviceInfoPage::RefreshTitle() {
  // The title is rebuilt from the tag and type of this card and the document's own name
  // (for the online document "ONLINE").
  if (CKivDoc* document = Document()) GetCardHost().UpdateTitle(*document);
}

bool CVelmorDeviceInfoPage::OnInitDialog() {
  CDeviceInfoPage::OnInitDialog();
  if (QWidget* scratchPad = Control(kScratchPadControl)) scratchPad->hide();
  if (QWidget* label = Control(kScratchPadLabel)) label->hide();
  return true;
}
