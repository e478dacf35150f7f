#pragma once
// The database items the identification sequence reads from each device kind, and where
// each reply's bytes land in the 512-byte database image. One table serves three users:
// the link's sequence (what to send, where to store), the transmitter simulator (what to
// answer from its own image) and the tests (which image bytes must match). Header only and
// free of any library, so the simulator can include it without the core.
//
// Device kinds: 1 to 6 are read through the interface box, 7 through the direct interface.
// A box item is sent as [00][L][r][transmitter bytes], L = transmitter bytes + 1; its reply
// carries r bytes from the transmitter: [status][data 0 .. r-3][checksum]. A direct item
// is sent as its five frame bytes; its reply is [status][length][data...][sum].

#include <cstddef>
#include <cstdint>
#include <span>

namespace device_kinds {

// Data byte index of the transmitter's status byte (the first block stores it in the image).
constexpr int8_t kStatusByte = -1;

// count image bytes from `image` on receive data bytes `data` on; the first `marked` of them
// are marked present. With a mask other than FF only the masked bits are taken; with
// orInto the result is ORed into the image byte instead of replacing it.
struct Placement {
  int8_t data = 0;
  uint16_t image = 0;
  uint8_t count = 0;  // 0 ends a row's list
  uint8_t marked = 0;
  uint8_t mask = 0xFF;
  bool orInto = false;
};

// Placements of count bytes, all marked / none marked.
constexpr Placement Put(int8_t data, uint16_t image, uint8_t count) {
  return Placement{data, image, count, count, 0xFF, false};
}
constexpr Placement PutUnmarked(int8_t data, uint16_t image, uint8_t count) {
  return Placement{data, image, count, 0, 0xFF, false};
}
constexpr Placement PutMasked(int8_t data, uint16_t image, uint8_t mask, bool orInto = false) {
  return Placement{data, image, 1, 1, mask, orInto};
}

// What a row does besides storing its placements (the step machine acts on these).
enum class Special : uint8_t {
  None,
  Done,               // the list ends done after this row
  ExtendedType,       // kind 1: data 0 is the extended device type
  HardwareConfig,     // kind 1: bit 2 of image byte 256 decides; 106 sets bit 3 and ends
  Kind2Config,        // kind 2: reply 106 reads as 01 FF FF FF FF
  Kind2Status,        // kind 2: data 2 is kept as the device status copy
  Kind2Scratch,       // kind 2: reply 106/107 fills the scratch pad with a fixed text
  Kind2Optional,      // kind 2 latching items: 106/107 handled in place, send failures skip
  Kind3Pv3,           // kind 3: sequence modes 2 and 5 (the limits) end done here
  Kind3Pv4,           // kind 3: sequence mode 3 goes on at step 64
  Kind3Elvix,         // kind 3: 106 stores zeros; only 105 is retried
  Kind3DoneOn106,     // kind 3: 106 ends done; only 105 is retried
  Kind3DoneOn107,     // kind 3: 107 ends done; only 105 is retried
  OptionalItem,       // kind 4: a device without this item still completes the list
  SkipOn106,          // 106 goes on without storing
  RetryAll,           // every non-zero reply check is retried
  Pause,              // no request: two ticks that only advance the step
};

constexpr int kMaxPlacements = 8;

struct Item {
  uint16_t step = 0;          // the send step; the receive step is step + 1
  uint8_t request[5] = {};    // transmitter bytes (box) or frame bytes (direct)
  uint8_t requestLength = 0;
  uint8_t replyLength = 0;    // box: r; direct: the number of data bytes in the reply
  uint16_t progress = 0;      // string id of the progress text; 0 leaves the text as it is
  uint16_t progressOther = 0; // kind 1: the text when the device is not a meter
  Placement places[kMaxPlacements] = {};
  uint16_t next = 0;          // 0: the next row's send step
  Special special = Special::None;
};

// Progress texts (string ids).
constexpr uint16_t kTextDatabase = 36154;
constexpr uint16_t kTextExtendedType = 61471;
constexpr uint16_t kTextConfig = 36142;
constexpr uint16_t kTextStatus = 36143;
constexpr uint16_t kTextScratch = 32952;

// The text a kind-2 device's scratch pad holds when the device has none.
constexpr char kScratchNotSupported[] = "Scratch not Supported by XMTR!!!";

// The two blocks every box upload starts with (steps 2/3 and 4/5). The first block's status
// byte and data land in this order on the analog path; in the Tessel modes both come as a
// stream of image bytes instead.
inline constexpr Item kFirstBlock = {
    2, {0x00}, 1, 23, kTextDatabase, 0,
    {Put(kStatusByte, 254, 1), Put(0, 21, 1), Put(1, 20, 1), Put(2, 19, 1), Put(3, 18, 1),
     Put(4, 9, 7), Put(11, 1, 8), Put(19, 16, 2)}};
inline constexpr Item kSecondBlock = {4, {0xB0, 0x02}, 2, 18, kTextDatabase, 0, {Put(0, 48, 13)}};
// Stream items of the second block in the Tessel modes.
constexpr uint16_t kSecondBlockFirst = 48;
constexpr uint16_t kSecondBlockCount = 13;

// Image positions of the first block's identification bytes.
constexpr uint16_t kIdentity21 = 21;
constexpr uint16_t kIdentity49 = 49;
constexpr uint16_t kIdentity18 = 18;
constexpr uint16_t kDeviceStatus24 = 24;

#define KIV_SCRATCH(step, text)                                                      \
  Item{step, {0xB0, 0x06}, 2, 10, text, 0, {Put(0, 80, 8)}},                         \
      Item{step + 2, {0xB0, 0x07}, 2, 10, text, 0, {Put(0, 88, 8)}},                 \
      Item{step + 4, {0xB0, 0x08}, 2, 10, text, 0, {Put(0, 96, 8)}},                 \
      Item { step + 6, {0xB0, 0x09}, 2, 10, text, 0, {Put(0, 104, 8)} }

inline constexpr Item kKind1[] = {
    {710, {0xB0, 0x05}, 2, 3, kTextExtendedType, 0, {}, 0, Special::ExtendedType},
    {6, {0xB0, 0x04}, 2, 7, kTextConfig, 0, {Put(0, 32, 5)}},
    {8, {0x60}, 1, 5, kTextStatus, 0, {Put(0, 22, 3)}},
    KIV_SCRATCH(10, kTextScratch),
    {18, {0xB0, 0x3B}, 2, 3, 34225, 0, {PutUnmarked(0, 256, 1)}, 0, Special::HardwareConfig},
    {20, {0xB0, 0x18}, 2, 3, 34233, 46439, {PutUnmarked(0, 257, 1)}},
    {22, {0xB0, 0xF6}, 2, 9, 36155, 46441, {PutUnmarked(1, 261, 3), PutUnmarked(4, 258, 3)}, 0,
     Special::Done},
};

inline constexpr Item kKind2[] = {
    {24, {0xB0, 0x04}, 2, 7, kTextConfig, 0, {Put(0, 32, 5)}, 0, Special::Kind2Config},
    {26, {0x60}, 1, 5, kTextStatus, 0, {Put(0, 22, 3)}, 0, Special::Kind2Status},
    {28, {0xB0, 0x06}, 2, 10, kTextScratch, 0, {Put(0, 80, 8)}, 0, Special::Kind2Scratch},
    {30, {0xB0, 0x07}, 2, 10, kTextScratch, 0, {Put(0, 88, 8)}},
    {32, {0xB0, 0x08}, 2, 10, kTextScratch, 0, {Put(0, 96, 8)}},
    {34, {0xB0, 0x09}, 2, 10, kTextScratch, 0, {Put(0, 104, 8)}, 500},
    {500, {0xA0, 0xA0, 0x00}, 3, 8, 32956, 0, {Put(2, 64, 1)}, 506, Special::Kind2Optional},
    {506, {0xA0, 0xA0, 0x0F}, 3, 8, 32959, 0, {Put(2, 79, 1)}, 502, Special::Kind2Optional},
    {502, {0xA0, 0xA0, 0x08}, 3, 8, 32957, 0, {Put(2, 78, 1)}, 504, Special::Kind2Optional},
    {504, {0xA0, 0xA0, 0x0B}, 3, 8, 32958, 0, {Put(2, 74, 1)}, 550, Special::Kind2Optional},
};
// Kind 2 ends done at this step.
constexpr uint16_t kKind2End = 550;

// The three PV database items: 17 data bytes each.
#define KIV_PV_DB(step, text, request, a, b, c, d, e, f, g, next, special)                     \
  Item {                                                                                       \
    step, {0xF0, request}, 2, 19, text, 0,                                                     \
        {Put(0, a, 3), Put(3, b, 3), Put(6, c, 3), Put(9, d, 1), Put(10, e, 3), Put(13, f, 3), \
         Put(16, g, 1)},                                                                       \
        next, special                                                                          \
  }
#define KIV_A0(step, text, b1, b2, image)                                    \
  Item {                                                                     \
    step, {0xA0, b1, b2}, 3, 8, text, 0, {Put(2, image, 3)}                  \
  }

inline constexpr Item kKind3[] = {
    {36, {0xB0, 0x04}, 2, 7, kTextConfig, 0, {Put(0, 32, 5)}},
    {38, {0x60}, 1, 5, kTextStatus, 0, {Put(0, 22, 3)}},
    {40, {0xF0, 0x19}, 2, 5, kTextStatus, 0, {Put(0, 38, 3)}},
    {42, {0xF0, 0x1A}, 2, 5, kTextStatus, 0, {Put(0, 41, 3)}},
    KIV_SCRATCH(44, kTextScratch),
    KIV_PV_DB(52, 36144, 0x01, 245, 227, 236, 224, 212, 203, 221, 0, Special::None),
    KIV_PV_DB(54, 36145, 0x02, 248, 230, 239, 225, 215, 206, 222, 0, Special::Kind3Pv3),
    KIV_PV_DB(56, 36146, 0x03, 251, 233, 242, 226, 218, 209, 223, 0, Special::Kind3Pv4),
    {58, {0xB0, 0x26}, 2, 8, 36147, 0, {Put(0, 118, 6)}},
    {60, {0xB0, 0x19}, 2, 10, 36148, 0, {Put(0, 271, 8)}},
    {62, {0xB0, 0xE0}, 2, 3, 36149, 0, {Put(0, 279, 1)}},
    {64, {0xB0, 0x18}, 2, 3, 32982, 0, {Put(0, 257, 1)}},
    {66, {0xA0, 0x80, 0x13}, 3, 8, 36150, 0, {Put(2, 472, 4)}, 0, Special::Kind3Elvix},
    {68, {0xB0, 0x1A}, 2, 4, 33043, 0, {Put(0, 256, 1), Put(1, 258, 1)}},
    {70, {0xB0, 0x1B, 0x00}, 3, 5, 36151, 0, {Put(0, 259, 3)}},
    {72, {0xB0, 0x1B, 0x01}, 3, 5, 36152, 0, {Put(0, 262, 3)}},
    {74, {0xB0, 0x1B, 0x02}, 3, 5, 34012, 0, {Put(0, 268, 3)}},
    {76, {0xA0, 0x00, 0x72}, 3, 8, 36153, 0, {Put(2, 265, 3)}, 0, Special::Kind3DoneOn106},
    KIV_A0(78, 34824, 0x00, 0x73, 280),
    KIV_A0(80, 34136, 0x00, 0x64, 283),
    KIV_A0(82, 34816, 0x00, 0x65, 286),
    KIV_A0(84, 34786, 0x00, 0x66, 289),
    KIV_A0(86, 34817, 0x00, 0x67, 292),
    KIV_A0(88, 34895, 0x00, 0x68, 295),
    KIV_A0(90, 34896, 0x00, 0x69, 298),
    KIV_A0(92, 34265, 0x00, 0x6D, 310),
    KIV_A0(94, 34266, 0x00, 0x6E, 313),
    KIV_A0(96, 34267, 0x00, 0x6F, 316),
    KIV_A0(98, 34268, 0x00, 0x70, 319),
    KIV_A0(100, 34269, 0x00, 0x71, 322),
    KIV_A0(102, 34270, 0x00, 0x72, 325),
    KIV_A0(104, 34271, 0x00, 0x73, 328),
    KIV_A0(106, 34272, 0x00, 0x74, 331),
    KIV_A0(108, 34273, 0x00, 0x75, 334),
    KIV_A0(110, 34274, 0x00, 0x76, 337),
    KIV_A0(112, 34275, 0x00, 0x77, 448),
    KIV_A0(114, 34276, 0x00, 0x78, 451),
    KIV_A0(116, 34277, 0x00, 0x79, 454),
    KIV_A0(118, 34278, 0x00, 0x7A, 457),
    KIV_A0(120, 34279, 0x00, 0x7B, 460),
    KIV_A0(122, 34280, 0x00, 0x7C, 463),
    KIV_A0(124, 32440, 0x00, 0x7D, 466),
    KIV_A0(126, 32441, 0x00, 0x7E, 469),
    KIV_A0(128, 34880, 0x00, 0x7F, 340),
    {130, {0xA0, 0x50, 0x12}, 3, 8, 34152, 0, {Put(2, 343, 1)}},
    {132, {0xA0, 0x00, 0xD0}, 3, 8, 32810, 0, {Put(2, 344, 3)}, 0, Special::Kind3DoneOn107},
    {134, {0xA0, 0xA0, 0x41}, 3, 8, 34104, 0, {Put(2, 347, 1)}, 0, Special::Done},
};

// The items kinds 4, 5 and 6 share at the start of their lists.
#define KIV_FLOW_HEAD(base)                                                   \
  Item{base, {0xB0, 0x04}, 2, 7, 0, 0, {Put(0, 32, 5)}},                      \
      Item{base + 2, {0x60}, 1, 5, 0, 0, {Put(0, 22, 3)}},                    \
      KIV_SCRATCH(base + 4, 0), Item {                                        \
    base + 12, {0xB0, 0x18}, 2, 3, 0, 0, { Put(0, 188, 1) }                   \
  }
#define KIV_B0(step, request, r, ...) \
  Item { step, {0xB0, request}, 2, r, 0, 0, {__VA_ARGS__} }
#define KIV_B0S(step, request, r, special, ...) \
  Item { step, {0xB0, request}, 2, r, 0, 0, {__VA_ARGS__}, 0, special }
// The second PV3/PV4 items write the same 221-223 bytes the F0 4D-4F items write later.
#define KIV_F0(step, request, r, ...) \
  Item { step, {0xF0, request}, 2, r, 0, 0, {__VA_ARGS__} }

inline constexpr Item kKind4[] = {
    KIV_FLOW_HEAD(200),
    KIV_B0(214, 0x22, 9, Put(4, 61, 3)),
    Item{216, {0xF0, 0x6C}, 2, 5, 0, 0, {Put(0, 195, 3)}, 0, Special::OptionalItem},
    KIV_B0(218, 0x23, 5, Put(0, 152, 3)),
    KIV_B0(220, 0x26, 7, Put(0, 179, 5)),
    KIV_B0(222, 0x24, 8, Put(0, 158, 6)),
    KIV_B0(224, 0x27, 3, Put(0, 184, 1)),
    KIV_B0(226, 0x20, 5, Put(0, 155, 3)),
    KIV_B0(228, 0x2F, 5, Put(0, 185, 3)),
    KIV_B0(230, 0x2D, 7, Put(0, 170, 4)),
    KIV_B0(232, 0x21, 3, Put(0, 144, 1)),
    KIV_B0S(234, 0x25, 10, Special::Done, Put(3, 174, 3), Put(6, 59, 1)),
};

// B0 22 of kinds 5 and 6: of 145-151 only 145 is marked.
#define KIV_B0_22(step) \
  KIV_B0(step, 0x22, 9, Put(4, 61, 3), Placement{0, 145, 7, 1, 0xFF, false})
// B0 35 of kinds 5 and 6: data 3-4 are the four leading digits of a ten-digit number whose
// other six are data 0-2 (image 155-157); its decoders read them at 125-126, where the
// Tessel stream delivers them too.
#define KIV_B0_35(step) KIV_B0(step, 0x35, 7, Put(0, 155, 3), Put(3, 125, 2))

inline constexpr Item kKind5[] = {
    KIV_FLOW_HEAD(300),
    KIV_B0_22(314),
    Item{316, {0xF0, 0x6C}, 2, 5, 0, 0, {Put(0, 195, 3)}, 0, Special::SkipOn106},
    KIV_B0(318, 0x23, 5, Put(0, 152, 3)),
    KIV_B0(320, 0x3B, 3, Put(0, 115, 1)),
    KIV_B0(322, 0x26, 7, Put(0, 179, 5)),
    KIV_B0(324, 0x24, 8, Put(0, 158, 6)),
    KIV_B0(326, 0x27, 3, Put(0, 184, 1)),
    KIV_B0_35(328),
    KIV_B0(330, 0x2F, 5, Put(0, 185, 3)),
    KIV_B0(332, 0x2D, 7, Put(0, 170, 4)),
    KIV_B0(334, 0x21, 3, Put(0, 144, 1)),
    KIV_B0(336, 0x3A, 7, Put(1, 112, 1), Put(3, 113, 1)),
    KIV_B0S(338, 0x3C, 3, Special::SkipOn106, Put(0, 133, 1)),
    KIV_B0(340, 0x34, 5, Put(0, 259, 3)),
    KIV_B0(342, 0x33, 3, Put(0, 114, 1)),
    KIV_B0(344, 0x32, 7, Put(0, 128, 5)),
    KIV_B0S(346, 0x39, 10, Special::SkipOn106, Put(0, 116, 8)),
    KIV_B0(348, 0x25, 10, Put(3, 174, 3), Put(6, 59, 1)),
    KIV_B0S(350, 0x28, 5, Special::Done, Put(0, 256, 3)),
    // The Tessel modes start here: the pulse width value (259-261) lies beyond a stream's
    // one-byte index, so it is read as the analog path reads it, then the list goes on as
    // there from the detector block.
    Item{352, {0xB0, 0x34}, 2, 5, 0, 0, {Put(0, 259, 3)}, 348},
};

inline constexpr Item kKind6[] = {
    KIV_FLOW_HEAD(400),
    KIV_B0_22(414),
    Item{416, {0xF0, 0x6C}, 2, 5, 0, 0, {Put(0, 195, 3)}, 0, Special::SkipOn106},
    KIV_B0(418, 0x23, 5, Put(0, 152, 3)),
    KIV_B0(420, 0x26, 7, Put(0, 179, 5)),
    KIV_B0(422, 0x24, 8, Put(0, 158, 6)),
    KIV_B0(424, 0x27, 3, Put(0, 184, 1)),
    KIV_B0_35(426),
    Item{428, {}, 0, 0, 0, 0, {}, 430, Special::Pause},
    KIV_B0(430, 0x2D, 7, Put(0, 170, 4)),
    KIV_B0(432, 0x21, 3, Put(0, 144, 1)),
    KIV_B0(434, 0x3A, 7, Put(0, 179, 5)),
    KIV_B0S(436, 0x3C, 3, Special::SkipOn106, Put(0, 133, 1)),
    KIV_B0(438, 0x34, 5, Put(0, 259, 3)),
    KIV_B0(440, 0x3B, 3, Put(0, 115, 1)),
    KIV_B0(442, 0x33, 3, Put(0, 114, 1)),
    KIV_B0(444, 0x32, 7, Put(0, 128, 5)),
    KIV_B0S(446, 0x39, 10, Special::SkipOn106, Put(0, 116, 8)),
    KIV_B0(448, 0x43, 8, Put(0, 73, 6)),
    KIV_B0(450, 0x44, 8, Put(0, 135, 6)),
    KIV_B0(452, 0x40, 6, Put(0, 44, 4)),
    KIV_F0(454, 0x19, 5, Put(0, 38, 3)),
    KIV_F0(456, 0x01, 19, Put(0, 245, 3), Put(3, 227, 3), Put(6, 236, 3), Put(9, 224, 1),
           Put(10, 212, 3), Put(13, 203, 3)),
    KIV_F0(458, 0x02, 19, Put(0, 248, 3), Put(3, 230, 3), Put(6, 239, 3), Put(9, 225, 1),
           Put(10, 215, 3), Put(13, 206, 3), Put(16, 222, 1)),
    KIV_F0(460, 0x03, 19, Put(0, 251, 3), Put(3, 233, 3), Put(6, 242, 3), Put(9, 226, 1),
           Put(10, 218, 3), Put(13, 209, 3), Put(16, 223, 1)),
    KIV_F0(462, 0x4D, 5, Put(0, 221, 1)),
    KIV_F0(464, 0x4E, 5, Put(0, 222, 1)),
    KIV_F0(466, 0x4F, 5, Put(0, 223, 1)),
    // The reply holds eight data bytes; the second copy stops short of image byte 203, where
    // the PV2 and PV3 database bytes read above begin.
    KIV_B0(468, 0x25, 10, Put(0, 64, 8)),
    KIV_B0(470, 0x25, 10, Put(0, 198, 5)),
    KIV_B0S(472, 0x25, 10, Special::RetryAll, Put(3, 174, 3), Put(6, 59, 1)),
    KIV_B0S(474, 0x28, 5, Special::Done, Put(0, 256, 3)),
    // The Tessel modes start here, as kind 5 does: the pulse width value first.
    Item{476, {0xB0, 0x34}, 2, 5, 0, 0, {Put(0, 259, 3)}, 472},
};

#define KIV_DIRECT(step, text, b0, b2, b3, n, ...)                                          \
  Item {                                                                                    \
    step, {b0, 0x05, b2, b3, static_cast<uint8_t>(b0 + 0x05 + b2 + b3)}, 5, n, text, 0, \
        {__VA_ARGS__}                                                                       \
  }

inline constexpr Item kKind7[] = {
    KIV_DIRECT(600, 56992, 0x0B, 0x06, 0x08, 8, Put(0, 1, 8)),
    KIV_DIRECT(602, 56993, 0x09, 0x00, 0x08, 8, Put(0, 292, 4), Put(4, 288, 4)),
    KIV_DIRECT(604, 36180, 0x09, 0x08, 0x08, 8, Put(0, 260, 4), Put(4, 256, 4)),
    KIV_DIRECT(606, 36182, 0x09, 0x10, 0x08, 8, Put(0, 268, 4), Put(4, 264, 4)),
    KIV_DIRECT(608, 56996, 0x09, 0x18, 0x02, 2, Put(0, 15, 1), PutMasked(1, 59, 0x01),
               PutMasked(1, 309, 0x02)),
    KIV_DIRECT(610, 36340, 0x09, 0x1A, 0x02, 2, PutMasked(0, 48, 0x80), PutMasked(0, 308, 0x1F),
               PutMasked(0, 59, 0x60, true), Put(1, 310, 1)),
    KIV_DIRECT(612, 56999, 0x0B, 0x00, 0x06, 6, Put(0, 17, 5), Put(5, 16, 1)),
    KIV_DIRECT(614, 57007, 0x0B, 0x0E, 0x08, 8, Put(0, 304, 4), Put(4, 300, 4)),
    KIV_DIRECT(616, 36241, 0x0D, 0x00, 0x08, 8, Put(0, 272, 4), Put(4, 276, 4)),
    KIV_DIRECT(618, 36400, 0x18, 0x02, 0x01, 16, Put(0, 312, 16)),
    KIV_DIRECT(620, 36404, 0x18, 0x02, 0x02, 16, Put(0, 328, 16)),
    KIV_DIRECT(622, 36408, 0x18, 0x02, 0x03, 16, Put(0, 344, 16)),
    Item{624, {0x18, 0x05, 0x02, 0x04, 0x23}, 5, 7, 46420, 0, {Put(0, 360, 4), Put(4, 364, 3)},
         0, Special::Done},
};

#undef KIV_SCRATCH
#undef KIV_PV_DB
#undef KIV_A0
#undef KIV_FLOW_HEAD
#undef KIV_B0
#undef KIV_B0S
#undef KIV_F0
#undef KIV_B0_22
#undef KIV_B0_35
#undef KIV_DIRECT

// The item list of a kind (1 to 7); empty for any other.
constexpr std::span<const Item> ItemsOf(int kind) {
  switch (kind) {
    case 1: return kKind1;
    case 2: return kKind2;
    case 3: return kKind3;
    case 4: return kKind4;
    case 5: return kKind5;
    case 6: return kKind6;
    case 7: return kKind7;
    default: return {};
  }
}

// The row whose send step is `step` in a kind's list, or nullptr.
constexpr const Item* FindItem(int kind, int step) {
  for (const Item& item : ItemsOf(kind)) {
    if (item.step == step) return &item;
  }
  return nullptr;
}

// Whether a row's request is the two transmitter bytes b0 b1 (a block read through the box).
constexpr bool IsRead(const Item& item, uint8_t b0, uint8_t b1) {
  return item.requestLength == 2 && item.request[0] == b0 && item.request[1] == b1;
}

// The first row of a kind's list that reads b0 b1, or nullptr.
constexpr const Item* FindRead(int kind, uint8_t b0, uint8_t b1) {
  for (const Item& item : ItemsOf(kind)) {
    if (IsRead(item, b0, b1)) return &item;
  }
  return nullptr;
}

// An inclusive range of image bytes.
struct Span {
  uint16_t first;
  uint16_t last;
};

// Image bytes a Tessel stream delivers for each kind, marked present once the kind is known.
inline constexpr Span kTesselKind1[] = {{1, 24}, {32, 36}, {48, 60}, {80, 111}, {254, 254}};
inline constexpr Span kTesselKind2[] = {{1, 24}, {32, 36}, {48, 60}, {254, 254}};
inline constexpr Span kTesselKind3[] = {{1, 24},   {32, 36},   {38, 43},  {48, 60},
                                        {80, 111}, {118, 123}, {203, 254}};
inline constexpr Span kTesselKind3Mode3[] = {{1, 24},    {32, 36},   {38, 43},   {48, 60},
                                             {80, 111},  {118, 123}, {203, 254}, {271, 279}};
inline constexpr Span kTesselKind4[] = {{1, 24},    {32, 36},   {48, 63},   {80, 111},
                                        {144, 144}, {152, 167}, {170, 173}, {179, 188},
                                        {195, 197}, {254, 254}};
inline constexpr Span kTesselKind5[] = {
    {1, 24},    {32, 36},   {48, 63},   {80, 123},  {125, 126}, {128, 133}, {144, 145},
    {152, 167}, {170, 173}, {179, 188}, {195, 197}, {254, 254}};
inline constexpr Span kTesselKind6[] = {
    {1, 24},    {32, 36},   {48, 63},   {80, 111},  {114, 123}, {125, 126}, {128, 133},
    {144, 145}, {152, 159}, {170, 173}, {179, 184}, {188, 188}, {195, 197}, {254, 254}};

constexpr std::span<const Span> TesselMarks(int kind, bool sequenceMode3) {
  switch (kind) {
    case 1: return kTesselKind1;
    case 2: return kTesselKind2;
    case 3: return sequenceMode3 ? std::span<const Span>(kTesselKind3Mode3) : kTesselKind3;
    case 4: return kTesselKind4;
    case 5: return kTesselKind5;
    case 6: return kTesselKind6;
    default: return {};
  }
}

// The sequence mode that reads only what identifies the device and holds the upper range
// limits its range values are kept against (a download with no upload of the device reads
// them before its first write): the two first blocks, then on kind 1 the extended type
// (Arvo or Brevalt) and on kind 3 in the analog mode the PV2 and PV3 blocks. The Tessel
// stream holds every such byte already.
constexpr int kSequenceModeLimits = 5;

// First item step of each kind after the kind decision; 0 where the sequence is done there.
constexpr int FirstStepAnalog(int kind, int sequenceMode) {
  if (sequenceMode == kSequenceModeLimits) return kind == 1 ? 710 : kind == 3 ? 52 : 0;
  switch (kind) {
    case 1: return 710;
    case 2: return 24;
    case 3: return sequenceMode == 2 ? 54 : sequenceMode == 3 ? 56 : 36;
    case 4: return 200;
    case 5: return 300;
    case 6: return 400;
    default: return 0;
  }
}
constexpr int FirstStepTessel(int kind, int sequenceMode) {
  if (sequenceMode == kSequenceModeLimits) return kind == 1 ? 710 : 0;
  switch (kind) {
    case 1: return 710;
    case 2: return 28;
    case 3: return sequenceMode == 3 ? 64 : 60;
    case 4: return 234;
    case 5: return 352;
    case 6: return 476;
    default: return 0;
  }
}

// The kind the first bytes of an image name: 1 to 6, or 0 when the code is unknown.
constexpr int DecideKind(const uint8_t* image) {
  if ((image[kIdentity21] & 0xC0) != 0xC0) return 1;
  switch (image[kIdentity49] & 0x0F) {
    case 0: return 2;
    case 6: return 3;
    case 1: return image[kIdentity18] == 0x77 ? 5 : 4;
    case 13: return 6;
    default: return 0;
  }
}

}  // namespace device_kinds
