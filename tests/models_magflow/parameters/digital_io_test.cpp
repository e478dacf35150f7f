// Contact input and output states and the release command of the magnetic flow meters.

#include "framework/archive/archive.h"
#include "models/magflow/magflow_digital_io_parameters.h"
#include "models/magflow/magflow_output_parameters.h"
#include "tests/models_magflow/parameters/magflow_fixture.h"

namespace {

TEST_F(MagflowTest, ContactStatesFromOneByte) {
  Open<CFenwaParmDigitalInputStatus> input(dev.get(), nullptr, 14, 0);
  Open<CFenwaParmDigitalOutputStatus> output(dev.get(), nullptr, 14, 0);
  const struct {
    uint8_t byte;
    int16_t in;
    int16_t out;
  } cases[] = {{0x15, 0, 0}, {0x40, 1, 1}, {0x62, 2, 6}, {0x24, 2, 1}};
  for (const auto& c : cases) {
    int16_t in = -1;
    int16_t out = -1;
    input.DecodeChoice(c.byte, in);
    output.DecodeChoice(c.byte, out);
    EXPECT_EQ(in, c.in) << int(c.byte);
    EXPECT_EQ(out, c.out) << int(c.byte);
  }
  input.BuildReadRequest1();
  EXPECT_EQ(Frame(input.m_request, 5), (Bytes{0x00, 0x03, 0x03, 0xB0, 0x21}));
  EXPECT_EQ(input.m_status, PARM_UNAVAILABLE);
}

TEST_F(MagflowTest, ClearDigitalOutputModeFrame) {
  Open<CFenwaParmClearDigitalOutputMode> clear(dev.get(), nullptr, 14);
  clear.BuildWriteRequest1();
  EXPECT_EQ(Frame(clear.m_request, 5), (Bytes{0x00, 0x03, 0x02, 0xB7, 0x21}));
}

// A class's status after it loads its own record while it held a valid value.
template <class P>
uint16_t StatusAfterLoad(CDevObj* owner) {
  Open<P> stored(owner, nullptr, 14, 0);
  stored.m_status = PARM_VALID;
  CArchive out;
  stored.Serialize(out);
  Open<P> loaded(owner, nullptr, 14, 0);
  loaded.m_status = PARM_VALID;
  CArchive in(out.Buffer());
  loaded.Serialize(in);
  return static_cast<uint16_t>(loaded.m_status & ~PARM_CHANGED);
}

// The contact states and the output command are never taken from a document.
TEST_F(MagflowTest, ContactStatesAndOutputCommandLoadUnavailable) {
  CDevObj* d = dev.get();
  EXPECT_EQ(StatusAfterLoad<CFenwaParmDigitalInputStatus>(d), PARM_UNAVAILABLE);
  EXPECT_EQ(StatusAfterLoad<CFenwaParmDigitalOutputStatus>(d), PARM_UNAVAILABLE);
  EXPECT_EQ(StatusAfterLoad<CFenwaParmSetDigitalOutputMode>(d), PARM_UNAVAILABLE);
  EXPECT_EQ(StatusAfterLoad<CGarroxParmSetDigitalOutputMode>(d), PARM_UNAVAILABLE);
}

}  // namespace
