// Feeds arbitrary bytes to the interface-box reply recognisers: the response check, the
// response assembler, the search for a box-command answer, the unsolicited-message tests
// and the frame buffer's data copy. None may read outside its input or loop for ever.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "core/modem_frames.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 3) return 0;
  // The first three bytes choose the command sent, the option byte and the marker.
  const uint8_t expected = data[0];
  const uint8_t option = data[1] % 3;
  const uint8_t markers[3] = {box::kMarkerFirstBlock, box::kMarkerModeSwitch, box::kMarkerDefault};
  const uint8_t marker = markers[data[2] % 3];
  const uint8_t* bytes = data + 3;
  const int count = static_cast<int>(size - 3 > 4096 ? 4096 : size - 3);

  if (count > 0) {
    const box::BoxCheck check = box::ValidateBoxResponse(bytes, count, expected, option, marker);
    if (check.result != 0 && check.result != 105 && !check.failure) std::abort();
  }
  box::BoxResponseAssembler assembler;
  for (int i = 0; i < count; ++i) assembler.Feed(bytes[i]);
  if (assembler.Count() > box::kMaxResponse) std::abort();
  int length = 0;
  const int at = box::FindBoxCommandResponse(bytes, count, &length);
  if (at >= 0 && at + length > count) std::abort();
  box::HoldsUnsolicitedMessage(bytes, count);
  box::FindResponseAfterUnsolicited(bytes, count, &length);
  box::UnsolicitedValueTarget(count > 0 ? bytes[0] : 0);

  CModemFrame frame;
  frame.SetResponse(bytes, count);
  static uint8_t out[box::kHalfSize];
  // Only responses the box can send: an unknown command byte would ask for a message box.
  if (box::IsResponseStart(frame.Response()[0])) frame.GetResponseData(out);
  return 0;
}
