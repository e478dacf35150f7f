/*
 * Tests CArchive, a byte stream that writes numbers little-endian, strings and counts behind
 * escalating length prefixes, and objects as class records followed by back-references by index.
 * It reads all of these back, or throws a CArchiveException that names a cause. A few local
 * classes registered through the serial macros give it objects to store: a record laid out like a
 * change-journal entry, an empty class, a node holding one child, and a base that cannot be
 * created with one class derived from it. Expected bytes are assembled with Bytes and
 * JournalEntryData, compared whole, then read back. Damaged inputs go through LoadCause, which
 * returns the cause of the thrown exception.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "framework/archive/archive.h"

namespace {

// Each int becomes one byte, so values from 0 to 255 give that raw byte; for example Bytes({0xFF,
// 0x01}) is the two bytes 0xFF 0x01.
std::string Bytes(std::initializer_list<int> values) {
  std::string bytes;
  for (int v : values) bytes.push_back(static_cast<char>(v));
  return bytes;
}

// An entry with the field layout of the change journal's records.
class CCJournalEntry : public CObject {
  KIV_DECLARE_SERIAL(CCJournalEntry)
 public:
  uint32_t time = 0;
  std::string user, tag, spare, action, parameter, value, result;

  // The archived layout follows exactly the order of these fields: the 32-bit time first, then the
  // seven strings, each behind its own length prefix. Reordering them changes every byte that the
  // journal tests compare.
  void Serialize(CArchive& ar) override {
    if (ar.IsStoring()) {
      ar << time << user << tag << spare << action << parameter << value << result;
    } else {
      ar >> time >> user >> tag >> spare >> action >> parameter >> value >> result;
    }
  }
};
// Registered with schema 1 under the name CCJournalEntry; a class record that names this class
// with any other schema is refused with kBadSchema.
KIV_IMPLEMENT_SERIAL(CCJournalEntry, CObject, 1)

class CTestEmpty : public CObject {
  KIV_DECLARE_SERIAL(CTestEmpty)
};
// Schema 3 is why the hand-built CTestEmpty class records below carry 0x03 0x00. The class has no
// data, so its object record ends right after its class record.
KIV_IMPLEMENT_SERIAL(CTestEmpty, CObject, 3)

// A record that holds one nested object, to show how deep nesting is refused.
class CTestNode : public CObject {
  KIV_DECLARE_SERIAL(CTestNode)
 public:
  std::unique_ptr<CObject> child;
  void Serialize(CArchive& ar) override {
    if (ar.IsStoring()) {
      // A null child is written as the two zero bytes of a null object record.
      ar << child.get();
    } else {
      // Each nested child goes through ReadOwnedObject again, so a chain of nodes in the input
      // recurses one level per node, and the archive itself must stop that recursion.
      child = ar.ReadOwnedObject(nullptr);
    }
  }
};
KIV_IMPLEMENT_SERIAL(CTestNode, CObject, 1)

// A base class that is never created from an archive, and one class derived from it.
class CTestBase : public CObject {
  KIV_DECLARE_DYNAMIC(CTestBase)
};
// Declared dynamic but not serial, so the class is known by name yet cannot be created: a class
// record naming it fails with kBadClass, and CreateObject returns null.
KIV_IMPLEMENT_DYNAMIC(CTestBase, CObject, 1)

class CTestDerived : public CTestBase {
  KIV_DECLARE_SERIAL(CTestDerived)
 public:
  int16_t word = 0;
  void Serialize(CArchive& ar) override {
    if (ar.IsStoring()) ar << word; else ar >> word;
  }
};
KIV_IMPLEMENT_SERIAL(CTestDerived, CTestBase, 1)

std::string JournalEntryData(uint32_t time, const std::vector<std::string>& texts) {
  std::string data = Bytes({int(time & 0xFF), int((time >> 8) & 0xFF), int((time >> 16) & 0xFF),
                            int(time >> 24)});
  for (const std::string& text : texts) {
    data.push_back(static_cast<char>(text.size()));
    data += text;
  }
  return data;
}

// Runs one read on an archive over the given bytes and returns the cause of the CArchiveException
// it throws, checking that the exception also carries a message.
CArchiveException::Cause LoadCause(const std::string& bytes,
                                   const std::function<void(CArchive&)>& read) {
  CArchive ar(bytes);
  try {
    read(ar);
  } catch (const CArchiveException& e) {
    EXPECT_NE(std::string(e.what()), "");
    return e.cause();
  }
  // A read that does not throw fails the test here, so returning kGeneric cannot let a case that
  // expects kGeneric pass by accident.
  ADD_FAILURE() << "no exception";
  return CArchiveException::kGeneric;
}

}  // namespace

TEST(Archive, StringLengthPrefixes) {
  struct Case {
    size_t length;
    std::string prefix;
  };
  // One byte holds lengths up to 254. 0xFF escapes to a 16-bit little-endian length up to 0xFFFD,
  // and 0xFF 0xFF 0xFF leads a 32-bit length. 65534 is 0xFFFE, a 16-bit value not used for a
  // length, so it already takes the 32-bit form FF FF FF FE FF 00 00. 70000 is 0x00011170, hence
  // 70 11 01 00.
  const Case cases[] = {
      {0, Bytes({0x00})},
      {1, Bytes({0x01})},
      {254, Bytes({0xFE})},
      {255, Bytes({0xFF, 0xFF, 0x00})},
      {65533, Bytes({0xFF, 0xFD, 0xFF})},
      {65534, Bytes({0xFF, 0xFF, 0xFF, 0xFE, 0xFF, 0x00, 0x00})},
      {65535, Bytes({0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x00})},
      {70000, Bytes({0xFF, 0xFF, 0xFF, 0x70, 0x11, 0x01, 0x00})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.length);
    std::string text(c.length, 'x');
    if (!text.empty()) text.back() = '\xB0';  // "°": bytes pass through unchanged
    CArchive out;
    out << text;
    // The buffer holds the prefix plus the characters themselves, so nothing else, such as a
    // terminator, is written.
    ASSERT_EQ(out.Buffer().size(), c.prefix.size() + c.length);
    EXPECT_EQ(out.Buffer().substr(0, c.prefix.size()), c.prefix);
    EXPECT_EQ(out.Buffer().substr(c.prefix.size()), text);

    CArchive in(out.Buffer());
    EXPECT_EQ(in.ReadString(), text);
    EXPECT_TRUE(in.AtEnd());
  }
}

TEST(Archive, CountPrefixes) {
  struct Case {
    uint32_t count;
    std::string bytes;
  };
  // A count starts as a 16-bit little-endian word, and only 0xFFFF escapes to a following 32-bit
  // value. So 65534 still fits in FE FF, while 65535 needs all six bytes.
  const Case cases[] = {
      {0, Bytes({0x00, 0x00})},
      {65534, Bytes({0xFE, 0xFF})},
      {65535, Bytes({0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x00})},
      {70000, Bytes({0xFF, 0xFF, 0x70, 0x11, 0x01, 0x00})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.count);
    CArchive out;
    out.WriteCount(c.count);
    EXPECT_EQ(out.Buffer(), c.bytes);
    // A count is only accepted with at least that many bytes behind it.
    CArchive in(c.bytes + std::string(c.count, '\0'));
    EXPECT_EQ(in.ReadCount(), c.count);
  }
}

TEST(Archive, NumbersAreLittleEndian) {
  CArchive out;
  // One value of each width. 1.0f is 0x3F800000 and -2.5 is 0xC004000000000000, so their bytes
  // appear lowest first, as 00 00 80 3F and ending 04 C0.
  out << uint8_t{0xAB} << int8_t{-1} << uint16_t{0x1234} << int16_t{-2} << uint32_t{0x89ABCDEF}
      << int32_t{-2} << 1.0f << -2.5;
  const std::string expected =
      Bytes({0xAB, 0xFF, 0x34, 0x12, 0xFE, 0xFF, 0xEF, 0xCD, 0xAB, 0x89, 0xFE, 0xFF, 0xFF, 0xFF,
             0x00, 0x00, 0x80, 0x3F, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x04, 0xC0});
  EXPECT_EQ(out.Buffer(), expected);

  CArchive in(expected);
  uint8_t u8;
  int8_t i8;
  uint16_t u16;
  int16_t i16;
  uint32_t u32;
  int32_t i32;
  float f;
  double d;
  in >> u8 >> i8 >> u16 >> i16 >> u32 >> i32 >> f >> d;
  EXPECT_EQ(u8, 0xAB);
  EXPECT_EQ(i8, -1);
  EXPECT_EQ(u16, 0x1234);
  EXPECT_EQ(i16, -2);
  EXPECT_EQ(u32, 0x89ABCDEFu);
  EXPECT_EQ(i32, -2);
  EXPECT_EQ(f, 1.0f);
  EXPECT_EQ(d, -2.5);
  EXPECT_TRUE(in.AtEnd());
}

// Three entries as the journal file lays them out: a count, the class record with the
// first entry, then a class back-reference 0x8001 in front of every later entry.
TEST(Archive, JournalShapedArchiveByteForByte) {
  std::vector<std::unique_ptr<CCJournalEntry>> entries;
  const std::vector<std::vector<std::string>> texts = {
      {"Tech", "", "", "[Start Journal]", "", "", ""},
      {"Tech", "FT-101", "", "Write", "Damping", "2.0", "OK"},
      {"Tech", "", "", "[End Journal]", "", "", ""},
  };
  for (size_t i = 0; i < texts.size(); ++i) {
    auto entry = std::make_unique<CCJournalEntry>();
    // Consecutive times give each entry a different first byte, so a mix-up in order shows in the
    // comparison.
    entry->time = 0x5F000000u + static_cast<uint32_t>(i);
    entry->user = texts[i][0];
    entry->tag = texts[i][1];
    entry->spare = texts[i][2];
    entry->action = texts[i][3];
    entry->parameter = texts[i][4];
    entry->value = texts[i][5];
    entry->result = texts[i][6];
    entries.push_back(std::move(entry));
  }

  CArchive out;
  out.WriteCount(static_cast<uint32_t>(entries.size()));
  for (const auto& entry : entries) out << entry.get();

  // Count 3, then 0xFFFF marking a new class, schema 1 and the 14-byte name. The class takes index
  // 1 and the first entry index 2.
  std::string expected = Bytes({0x03, 0x00, 0xFF, 0xFF, 0x01, 0x00, 0x0E, 0x00}) + "CCJournalEntry";
  expected += JournalEntryData(0x5F000000u, texts[0]);
  // 0x8001 is index 1 with the high bit set, which marks a reference to a class already written
  // rather than to an object. The entries themselves are new objects, numbered 3 and 4.
  expected += Bytes({0x01, 0x80}) + JournalEntryData(0x5F000001u, texts[1]);
  expected += Bytes({0x01, 0x80}) + JournalEntryData(0x5F000002u, texts[2]);
  EXPECT_EQ(out.Buffer(), expected);

  CArchive in(expected);
  const uint32_t count = in.ReadCount();
  ASSERT_EQ(count, 3u);
  for (uint32_t i = 0; i < count; ++i) {
    std::unique_ptr<CCJournalEntry> entry = in.ReadOwned<CCJournalEntry>();
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->time, entries[i]->time);
    EXPECT_EQ(entry->tag, entries[i]->tag);
    EXPECT_EQ(entry->action, entries[i]->action);
    EXPECT_EQ(entry->result, entries[i]->result);
  }
  EXPECT_TRUE(in.AtEnd());
}

TEST(Archive, EmptyJournalIsTwoZeroBytes) {
  CArchive out;
  out.WriteCount(0);
  EXPECT_EQ(out.Buffer(), Bytes({0x00, 0x00}));
}

TEST(Archive, NullObjectAndObjectBackReference) {
  CTestDerived object;
  object.word = 0x0102;
  CArchive out;
  // A null pointer is written as 00 00. The first write of the object emits its class record
  // (index 1) and its data; the second write, finding the same pointer, emits only its object
  // index.
  out << static_cast<const CObject*>(nullptr) << &object << &object;
  const std::string expected =
      Bytes({0x00, 0x00, 0xFF, 0xFF, 0x01, 0x00, 0x0C, 0x00}) + "CTestDerived" +
      Bytes({0x02, 0x01, 0x02, 0x00});  // the second write refers to object index 2
  ASSERT_EQ(out.Buffer(), expected);

  CArchive in(expected);
  EXPECT_EQ(in.ReadObject(nullptr), nullptr);
  // The object's class, CTestDerived, derives from CTestBase, so requiring the base is accepted.
  std::unique_ptr<CObject> first(in.ReadObject(&CTestBase::kRuntimeClass));
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(static_cast<CTestDerived*>(first.get())->word, 0x0102);
  // The back-reference yields the very object read before, not a new one.
  EXPECT_EQ(in.ReadObject(&CTestDerived::kRuntimeClass), first.get());

  // An owner never receives an object that someone else holds already.
  CArchive owned(expected);
  EXPECT_EQ(owned.ReadOwnedObject(nullptr), nullptr);
  auto held = owned.ReadOwned<CTestDerived>();
  ASSERT_NE(held, nullptr);
  // The third record refers back to the object that ReadOwned has just handed over.
  try {
    owned.ReadObject(nullptr);
    FAIL() << "no exception";
  } catch (const CArchiveException& e) {
    EXPECT_EQ(e.cause(), CArchiveException::kBadIndex);
  }
}

TEST(Archive, IndexesBeyond0x7FFEUseTheLongTag) {
  const int kObjects = 0x8000;
  // 0x8000 objects fill the short index range: the class takes index 1 and the objects 2 to
  // 0x8001, so the next class and object get indexes above 0x7FFE.
  std::vector<CTestEmpty> objects(kObjects);
  CTestDerived late;
  CArchive out;
  for (const CTestEmpty& object : objects) out << &object;  // indexes 1 (class) and 2..0x8001
  // An object index above 0x7FFE is written as the escape 0xFF 0x7F followed by the full 32-bit
  // index, while index 2 keeps its two-byte short form.
  out << &late << &late << &objects[0] << &objects.back();
  const std::string& bytes = out.Buffer();
  // The last writes: a new class (index 0x8002) and its object (0x8003), then references.
  const std::string tail = Bytes({0xFF, 0x7F, 0x03, 0x80, 0x00, 0x00,  // object 0x8003
                                  0x02, 0x00,                            // object 2
                                  0xFF, 0x7F, 0x01, 0x80, 0x00, 0x00});  // object 0x8001
  ASSERT_GT(bytes.size(), tail.size());
  EXPECT_EQ(bytes.substr(bytes.size() - tail.size()), tail);

  // A second new object of the late class refers to its class by the long class tag.
  CTestDerived later;
  out << &later;
  // The class reference uses the same escape with bit 31 of the 32-bit value set (0x80008002), and
  // is followed by the two bytes of the new object's word.
  EXPECT_EQ(bytes.substr(bytes.size() - 8, 6), Bytes({0xFF, 0x7F, 0x02, 0x80, 0x00, 0x80}));

  CArchive in(bytes);
  std::vector<std::unique_ptr<CObject>> read;
  // Reading back must assign the same indexes in the same order, so each back-reference lands on
  // the matching earlier object.
  for (int i = 0; i < kObjects; ++i) read.emplace_back(in.ReadObject(&CTestEmpty::kRuntimeClass));
  std::unique_ptr<CObject> lateRead(in.ReadObject(nullptr));
  EXPECT_EQ(in.ReadObject(nullptr), lateRead.get());
  EXPECT_EQ(in.ReadObject(nullptr), read.front().get());
  EXPECT_EQ(in.ReadObject(nullptr), read.back().get());
  std::unique_ptr<CObject> laterRead(in.ReadObject(&CTestDerived::kRuntimeClass));
  ASSERT_NE(laterRead, nullptr);
  EXPECT_TRUE(laterRead->IsKindOf(&CTestDerived::kRuntimeClass));
  EXPECT_TRUE(in.AtEnd());
}

TEST(Archive, DamagedRecordsThrowWithTheirCause) {
  const std::string journalClass = Bytes({0xFF, 0xFF, 0x01, 0x00, 0x0E, 0x00}) + "CCJournalEntry";
  struct Case {
    const char* what;
    std::string bytes;
    const CRuntimeClass* required;
    CArchiveException::Cause cause;
  };
  // Each case is read as two objects in a row, so the bad-reference cases can first define a class
  // and an object and then point at the wrong kind of entry. CTestEmpty has no data, so its object
  // record ends after its class record and takes index 2.
  const Case cases[] = {
      {"unknown class", Bytes({0xFF, 0xFF, 0x01, 0x00, 0x04, 0x00}) + "CFoo", nullptr,
       CArchiveException::kBadClass},
      {"other schema", Bytes({0xFF, 0xFF, 0x02, 0x00, 0x0E, 0x00}) + "CCJournalEntry", nullptr,
       CArchiveException::kBadSchema},
      {"empty class name", Bytes({0xFF, 0xFF, 0x01, 0x00, 0x00, 0x00}), nullptr,
       CArchiveException::kBadClass},
      {"class name of 64", Bytes({0xFF, 0xFF, 0x01, 0x00, 0x40, 0x00}) + std::string(64, 'C'),
       nullptr, CArchiveException::kBadClass},
      {"class not creatable", Bytes({0xFF, 0xFF, 0x01, 0x00, 0x09, 0x00}) + "CTestBase", nullptr,
       CArchiveException::kBadClass},
      {"wrong base", Bytes({0xFF, 0xFF, 0x03, 0x00, 0x0A, 0x00}) + "CTestEmpty",
       &CTestBase::kRuntimeClass, CArchiveException::kBadClass},
      {"class reference first", Bytes({0x01, 0x80}), nullptr, CArchiveException::kBadIndex},
      {"object reference first", Bytes({0x05, 0x00}), nullptr, CArchiveException::kBadIndex},
      {"long object reference", Bytes({0xFF, 0x7F, 0x05, 0x00, 0x00, 0x00}), nullptr,
       CArchiveException::kBadIndex},
      {"class reference to an object",
       Bytes({0xFF, 0xFF, 0x03, 0x00, 0x0A, 0x00}) + "CTestEmpty" + Bytes({0x02, 0x80}), nullptr,
       CArchiveException::kBadIndex},
      {"object reference to a class",
       Bytes({0xFF, 0xFF, 0x03, 0x00, 0x0A, 0x00}) + "CTestEmpty" + Bytes({0x01, 0x00}), nullptr,
       CArchiveException::kBadIndex},
      {"truncated class name", journalClass.substr(0, 10), nullptr, CArchiveException::kEndOfFile},
      {"entry data missing", journalClass, nullptr, CArchiveException::kEndOfFile},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(LoadCause(c.bytes, [&](CArchive& ar) {
                std::unique_ptr<CObject> first(ar.ReadObject(c.required));
                std::unique_ptr<CObject> second(ar.ReadObject(c.required));
              }),
              c.cause);
  }
}

TEST(Archive, DamagedLengthsThrowWithTheirCause) {
  struct Case {
    const char* what;
    std::string bytes;
    CArchiveException::Cause cause;
  };
  // A 16-bit length of 0x0100 (256) with only 200 bytes behind it runs past the end. A 32-bit
  // length of 0xFFFFFFFF, or the 0xFFFE marker of a UTF-16 string, is refused with kGeneric rather
  // than as a short file.
  const Case cases[] = {
      {"empty input", "", CArchiveException::kEndOfFile},
      {"byte length past the end", Bytes({0x05, 'a', 'b'}), CArchiveException::kEndOfFile},
      {"word length past the end", Bytes({0xFF, 0x00, 0x01}) + std::string(200, 'a'),
       CArchiveException::kEndOfFile},
      {"long length past the end", Bytes({0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F}),
       CArchiveException::kEndOfFile},
      {"longest length", Bytes({0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}),
       CArchiveException::kGeneric},
      {"UTF-16 string", Bytes({0xFF, 0xFE, 0xFF, 0x01, 0x41, 0x00}), CArchiveException::kGeneric},
      {"escape cut short", Bytes({0xFF, 0xFF}), CArchiveException::kEndOfFile},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(LoadCause(c.bytes, [](CArchive& ar) { ar.ReadString(); }), c.cause);
  }
  // A count of 16 with one byte behind it is refused as a short file, since a count must be backed
  // by that many bytes.
  EXPECT_EQ(LoadCause(Bytes({0x10, 0x00, 0x00}), [](CArchive& ar) { ar.ReadCount(); }),
            CArchiveException::kEndOfFile);
  // 0xFFFF escapes to a 32-bit count of 0xFFFFFFFF with nothing behind it.
  EXPECT_EQ(LoadCause(Bytes({0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}), [](CArchive& ar) { ar.ReadCount(); }),
            CArchiveException::kEndOfFile);
  // A count of two strings where only the first, its one-byte length and 'a', is present.
  EXPECT_EQ(LoadCause(Bytes({0x02, 0x00, 0x01, 'a'}), [](CArchive& ar) { ar.ReadStringArray(); }),
            CArchiveException::kEndOfFile);
}

TEST(Archive, StringArrayRoundTrip) {
  const std::vector<std::string> lines = {"Damping", "", std::string(300, 'q'), "m\xB3/h"};
  CArchive out;
  out.WriteStringArray(lines);
  // Count 4 as a word, then the first string's one-byte length 7 for Damping. The 300-character
  // string takes the 0xFF escape with a 16-bit length.
  EXPECT_EQ(out.Buffer().substr(0, 3), Bytes({0x04, 0x00, 0x07}));
  CArchive in(out.Buffer());
  EXPECT_EQ(in.ReadStringArray(), lines);
  EXPECT_TRUE(in.AtEnd());
}

TEST(Archive, EveryTruncationOfAJournalThrows) {
  CCJournalEntry first, second;
  first.user = "Tech";
  second.action = "Write";
  CArchive out;
  out.WriteCount(2);
  out << &first << &second;
  const std::string& full = out.Buffer();
  // Every proper prefix, from zero bytes up, must throw somewhere in the count or the entries; a
  // silent partial read would leave this block without an exception.
  for (size_t length = 0; length < full.size(); ++length) {
    SCOPED_TRACE(length);
    CArchive in(full.substr(0, length));
    std::vector<std::unique_ptr<CCJournalEntry>> entries;
    EXPECT_THROW(
        {
          const uint32_t count = in.ReadCount();
          for (uint32_t i = 0; i < count; ++i) entries.push_back(in.ReadOwned<CCJournalEntry>());
        },
        CArchiveException);
  }
}

TEST(Archive, RandomBytesNeverCrash) {
  // A fixed seed keeps the 3000 rounds reproducible; each round draws up to 63 random bytes.
  std::mt19937 random(20240611);
  for (int round = 0; round < 3000; ++round) {
    std::string bytes(random() % 64, '\0');
    for (char& b : bytes) b = static_cast<char>(random());
    // Give some inputs a valid class record to reach deeper.
    if (round % 3 == 0) bytes = Bytes({0xFF, 0xFF, 0x01, 0x00, 0x0E, 0x00}) + "CCJournalEntry" + bytes;
    if (round % 3 == 1) bytes = Bytes({0xFF, 0xFF, 0x01, 0x00, 0x09, 0x00}) + "CTestNode" + bytes;
    CArchive in(bytes);
    try {
      while (!in.AtEnd()) {
        // Each step picks one of four reads at random and continues until the input is used up or
        // an exception ends the round. Only CArchiveException is caught, so any other exception
        // fails the test.
        switch (random() % 4) {
          case 0: in.ReadString(); break;
          case 1: in.ReadCount(); break;
          case 2: in.ReadOwnedObject(nullptr); break;
          // ReadObject's result is deleted at once, so that objects created from random input do
          // not pile up.
          default: delete in.ReadObject(nullptr); break;
        }
      }
    } catch (const CArchiveException&) {
    }
  }
}

TEST(Archive, DeepNestingIsRefused) {
  // 10000 nested nodes: each a class reference 0x8001 (after the first class record).
  std::string bytes = Bytes({0xFF, 0xFF, 0x01, 0x00, 0x09, 0x00}) + "CTestNode";
  // Each 0x8001 refers to the CTestNode class record, so each one starts a new node whose
  // Serialize reads the next node as its child.
  for (int i = 0; i < 10000; ++i) bytes += Bytes({0x01, 0x80});
  // A null object would end the chain, but the test expects the depth limit to be reached first
  // and reported as kGeneric.
  bytes += Bytes({0x00, 0x00});
  EXPECT_EQ(LoadCause(bytes, [](CArchive& ar) { ar.ReadOwnedObject(nullptr); }),
            CArchiveException::kGeneric);

  // A modest depth reads back.
  CTestNode outer;
  // Two levels: the outer node and one child whose own child is null.
  outer.child = std::make_unique<CTestNode>();
  CArchive out;
  out << &outer;
  CArchive in(out.Buffer());
  auto read = in.ReadOwned<CTestNode>();
  ASSERT_NE(read, nullptr);
  EXPECT_NE(read->child, nullptr);
}

TEST(Archive, DirectionIsEnforced) {
  CArchive out;
  std::string text;
  try {
    // A default-constructed archive is for writing, so reading from it throws kWriteOnly.
    out >> text;
    FAIL();
  } catch (const CArchiveException& e) {
    EXPECT_EQ(e.cause(), CArchiveException::kWriteOnly);
  }
  // An archive built over bytes is for reading, so writing to it throws kReadOnly.
  CArchive in(std::string("\x00", 1));
  try {
    in << "x";
    FAIL();
  } catch (const CArchiveException& e) {
    EXPECT_EQ(e.cause(), CArchiveException::kReadOnly);
  }
}

TEST(Archive, RegistryFindsClassesByExactName) {
  EXPECT_EQ(CRuntimeClass::FromName("CCJournalEntry"), &CCJournalEntry::kRuntimeClass);
  // Lookup by name is case-sensitive.
  EXPECT_EQ(CRuntimeClass::FromName("ccjournalentry"), nullptr);
  EXPECT_TRUE(CTestDerived::kRuntimeClass.IsDerivedFrom(&CObject::kRuntimeClass));
  // CTestEmpty derives from CObject only.
  EXPECT_FALSE(CTestEmpty::kRuntimeClass.IsDerivedFrom(&CTestBase::kRuntimeClass));
  EXPECT_EQ(CTestBase::kRuntimeClass.CreateObject(), nullptr);
}

// A journal file built by hand, byte by byte: four entries, one of them with a value of
// 300 characters (0xFF and a 16-bit length) and one with "°F" (0xB0).
TEST(Archive, JournalFixtureReadsAndWritesBackUnchanged) {
  std::string bytes;
  {
    // The fixture is read whole in binary mode, so the 0xB0 byte and the length bytes arrive
    // untouched.
    FILE* file = fopen(KIV_FIXTURES_DIR "/archive/journal_four_entries.jrl", "rb");
    ASSERT_NE(file, nullptr);
    char chunk[4096];
    while (size_t got = fread(chunk, 1, sizeof chunk, file)) bytes.append(chunk, got);
    fclose(file);
  }
  CArchive in(bytes);
  const uint32_t count = in.ReadCount();
  ASSERT_EQ(count, 4u);
  std::vector<std::unique_ptr<CCJournalEntry>> entries;
  for (uint32_t i = 0; i < count; ++i) entries.push_back(in.ReadOwned<CCJournalEntry>());
  EXPECT_TRUE(in.AtEnd());
  EXPECT_EQ(entries[0]->action, "[Start Journal]");
  EXPECT_EQ(entries[1]->value, "\xB0" "F");
  EXPECT_EQ(entries[2]->value, std::string(300, 'x'));
  EXPECT_EQ(entries[2]->result, "Error (3)");
  EXPECT_EQ(entries[3]->time, 1718000180u);

  CArchive out;
  out.WriteCount(count);
  for (const auto& entry : entries) out << entry.get();
  // Writing the read entries again must reproduce the file exactly. This checks the class record,
  // the back-references and the 16-bit length of the 300-character value together.
  EXPECT_EQ(out.Buffer(), bytes);
}
