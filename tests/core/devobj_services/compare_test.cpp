// Identity check, comparison, compare rows and value copy between two device objects.

#include <gtest/gtest.h>

#include "core/dev_obj_compare.h"
#include "tests/core/devobj_services/service_fixture.h"

namespace {

// Two pressure-transmitter-like device objects with Transmitter Type 20, Sensor Type 21
// and Upper Range Limit 26, all valid and equal.
class PairTest : public ::testing::Test {
 protected:
  void SetUp() override {
    host.strings = {{11, "?????"}};
    for (ServiceDevObj* d : {&here, &there}) {
      d->Add(20, PARM_CHOICE)->m_choice = 0;
      d->Add(21, PARM_CHOICE)->m_choice = 1;
      d->Add(26)->m_number = 100.0;
    }
  }

  // Public: the cases of a table change the objects through a reference to the fixture.
 public:
  // Both objects a multivariable transmitter (type 2) with the limits of PV2 to PV4 equal
  // as well.
  PairTest& Multivariable() {
    for (ServiceDevObj* d : {&here, &there}) {
      d->Get(20)->m_choice = 2;
      d->Add(27)->m_number = 55361.0;
      d->Add(28)->m_number = 850.0;
      d->Add(29)->m_number = 500.0;
    }
    return *this;
  }

  // Both objects as SetUp builds them, for the next case of a table.
  void SetUpFresh() {
    here.FreeAll();
    there.FreeAll();
    SetUp();
  }

  HostStub host;
  ScopedHost scoped{host};
  ServiceDevObj here;
  ServiceDevObj there;
};

// ---- Identity check ----------------------------------------------------------------------

TEST_F(PairTest, CheckSameDevice) {
  struct Case {
    const char* what;
    std::function<void(PairTest&)> change;
    int answer;
  };
  const Case cases[] = {
      {"same", [](PairTest&) {}, 0},
      {"other type", [](PairTest& t) { t.there.Get(20)->m_choice = 1; }, 53},
      {"the two pressure types still differ", [](PairTest& t) { t.there.Get(20)->m_choice = 7; }, 53},
      {"other URL", [](PairTest& t) { t.there.Get(26)->m_number = 200.0; }, 54},
      {"other sensor", [](PairTest& t) { t.there.Get(21)->m_choice = 2; }, 55},
      {"newer pressure type, other sensor",
       [](PairTest& t) {
         t.here.Get(20)->m_choice = t.there.Get(20)->m_choice = 7;
         t.there.Get(21)->m_choice = 2;
       },
       55},
      {"not a pressure transmitter: URL and sensor not checked",
       [](PairTest& t) {
         t.here.Get(20)->m_choice = t.there.Get(20)->m_choice = 3;
         t.there.Get(26)->m_number = 200.0;
         t.there.Get(21)->m_choice = 2;
       },
       0},
      // The temperature (1) and multivariable (2) transmitters keep the upper range limits
      // of their sensors; the range a download sends is a fraction of the document's limit.
      {"multivariable, all limits equal", [](PairTest& t) { t.Multivariable(); }, 0},
      {"multivariable, other PV1 limit", [](PairTest& t) { t.Multivariable().there.Get(26)->m_number = 200.0; }, 54},
      {"multivariable, other PV2 limit", [](PairTest& t) { t.Multivariable().there.Get(27)->m_number = 72.253; }, 54},
      {"multivariable, other PV3 limit of the same sensor",
       [](PairTest& t) { t.Multivariable().there.Get(28)->m_number = 800.0; }, 54},
      {"multivariable, other PV3 limit of another sensor: the download writes the sensor",
       [](PairTest& t) {
         t.Multivariable().there.Get(28)->m_number = 800.0;
         t.there.Get(21)->m_choice = 0;
       },
       0},
      {"multivariable, other PV4 limit: the download writes it",
       [](PairTest& t) { t.Multivariable().there.Get(29)->m_number = 1000.0; }, 0},
      {"multivariable, PV2 limit unknown there",
       [](PairTest& t) {
         t.Multivariable().there.Get(27)->m_number = 1.1e38;
         t.there.Get(27)->m_status = PARM_UNKNOWN;
       },
       0},
      {"multivariable, PV3 limit differs, sensor unknown on both sides",
       [](PairTest& t) {
         t.Multivariable().there.Get(28)->m_number = 800.0;
         t.here.Get(21)->m_status = t.there.Get(21)->m_status = PARM_UNKNOWN;
       },
       0},
      {"multivariable, PV2 limit missing there",
       [](PairTest& t) {
         t.Multivariable();
         t.there.FreeAll();
         t.there.Add(20, PARM_CHOICE)->m_choice = 2;
       },
       0},
      {"temperature, same sensor, other limit",
       [](PairTest& t) {
         t.here.Get(20)->m_choice = t.there.Get(20)->m_choice = 1;
         t.there.Get(26)->m_number = 800.0;
       },
       54},
      {"temperature, other sensor, other limit",
       [](PairTest& t) {
         t.here.Get(20)->m_choice = t.there.Get(20)->m_choice = 1;
         t.there.Get(26)->m_number = 800.0;
         t.there.Get(21)->m_choice = 2;
       },
       0},
      {"temperature, all equal", [](PairTest& t) { t.here.Get(20)->m_choice = t.there.Get(20)->m_choice = 1; }, 0},
      {"other type unknown", [](PairTest& t) { t.there.Get(20)->m_status = PARM_UNKNOWN; }, 51},
      {"type missing here", [](PairTest& t) { t.here.FreeAll(); }, 51},
      {"URL missing there",
       [](PairTest& t) {
         t.there.FreeAll();
         t.there.Add(20, PARM_CHOICE)->m_choice = 0;
         t.there.Add(21, PARM_CHOICE)->m_choice = 1;
       },
       51},
      {"sensor missing there",
       [](PairTest& t) {
         t.there.FreeAll();
         t.there.Add(20, PARM_CHOICE)->m_choice = 0;
         t.there.Add(26)->m_number = 100.0;
       },
       51},
  };
  for (const Case& c : cases) {
    SetUpFresh();
    c.change(*this);
    EXPECT_EQ(here.CheckSameDevice(there), c.answer) << c.what;
  }
}

// ---- Comparison -------------------------------------------------------------------------

TEST_F(PairTest, EqualObjectsCompareSame) {
  std::vector<uint16_t> ids{1, 2};
  EXPECT_TRUE(here.CompareDevices(there, ids));
  EXPECT_TRUE(ids.empty());
  EXPECT_TRUE(here.HasSameValues(there));
  // Numbers are compared as their rows show them: a difference the text does not show is
  // none, one it shows is listed, however small.
  there.Get(26)->m_number = 100.001;  // "100.0"
  EXPECT_TRUE(here.HasSameValues(there));
  there.Get(26)->m_number = 100.0 * (1 + 1.0 / 8192);  // "100.01"
  EXPECT_FALSE(here.HasSameValues(there));
}

// A range value as the range parameters keep it: a fraction of its PV's Upper Range
// Limit, shown as the fraction times the limit; "?????" when the limit is unknown.
class RangeValue : public ServiceParameter {
 public:
  RangeValue(CDevObj* owner, uint16_t id, uint16_t limitId)
      : ServiceParameter(owner, nullptr, id, PARM_NUMERIC, PARM_VALID), m_limitId(limitId) {}
  DeviceResult FormatValueText(std::string& out) override {
    CParameter* limit = FindParameter(m_limitId);
    if (limit == nullptr || limit->GetStatusRaw() != PARM_VALID) {
      out = kUnknownValueText;
      return 0;
    }
    FormatNumber(m_number * static_cast<ServiceParameter*>(limit)->m_number, out);
    return 0;
  }

 private:
  uint16_t m_limitId;
};

// After a download to a device with another Upper Range Limit the range values keep their
// fractions and show other values; a value the device kept shows as it was with another
// fraction. What is listed is what shows different.
TEST_F(PairTest, RangeValuesCompareAsShown) {
  struct Side {
    double url;
    double urv;  // fraction of the URL
    double lrl;  // fraction of the URL
    double url2;
    double urv2;
    uint16_t urlStatus = PARM_VALID;
  };
  struct Case {
    const char* what;
    Side here;
    Side there;
    std::vector<uint16_t> ids;
  };
  // URL 400: URV 160.0, LRL -200.0; the second PV's URL 1000: its URV 250.0.
  const Side document{400.0, 0.4, -0.5, 1000.0, 0.25};
  const Case cases[] = {
      // URV 150.59, LRL -200.0
      {"URV differs with equal fractions", document, {376.475, 0.4, -200.0 / 376.475, 1000.0, 0.25}, {9, 26}},
      // URV 160.0, LRL -200.0
      {"LRL equal with different URLs", document, {500.0, 0.32, -0.4, 1000.0, 0.25}, {26}},
      // the second PV's URV 300.0
      {"the second PV's URV differs with equal fractions", document, {400.0, 0.4, -0.5, 1200.0, 0.25}, {10, 27}},
      {"same URL, URV 160 vs 160", document, document, {}},
      // Both URVs show "?????", whatever their fractions: nothing to show.
      {"URL unknown on both sides", {400.0, 0.4, -0.5, 1000.0, 0.25, PARM_UNKNOWN},
       {400.0, 0.5, -0.5, 1000.0, 0.25, PARM_UNKNOWN}, {}},
  };
  for (const Case& c : cases) {
    SetUpFresh();
    for (auto [device, side] : {std::pair{&here, c.here}, std::pair{&there, c.there}}) {
      device->Get(26)->m_number = side.url;
      device->Get(26)->m_status = side.urlStatus;
      device->Add(27)->m_number = side.url2;
      device->Adopt(new RangeValue(device, 9, 26))->m_number = side.urv;
      device->Adopt(new RangeValue(device, 30, 26))->m_number = side.lrl;
      device->Adopt(new RangeValue(device, 10, 27))->m_number = side.urv2;
    }
    std::vector<uint16_t> ids;
    EXPECT_EQ(here.CompareDevices(there, ids), c.ids.empty()) << c.what;
    EXPECT_EQ(ids, c.ids) << c.what;
  }
}

TEST_F(PairTest, ThePressurePairIsAnOrdinaryDifference) {
  for (ServiceDevObj* d : {&here, &there}) d->Add(30);
  there.Get(20)->m_choice = 7;
  there.Get(30)->m_number = 5.0;
  std::vector<uint16_t> ids;
  EXPECT_FALSE(here.CompareDevices(there, ids));
  EXPECT_EQ(ids, (std::vector<uint16_t>{20, 30}));
}

TEST_F(PairTest, AnotherTransmitterTypeIsTheOnlyDifferenceListed) {
  for (ServiceDevObj* d : {&here, &there}) d->Add(5);
  there.Get(5)->m_number = 1.0;  // a difference below id 20 is dropped as well
  there.Get(20)->m_choice = 1;
  there.Get(26)->m_number = 300.0;
  std::vector<uint16_t> ids;
  EXPECT_FALSE(here.CompareDevices(there, ids));
  EXPECT_EQ(ids, std::vector<uint16_t>{20});
}

TEST_F(PairTest, StatusCases) {
  struct Case {
    const char* what;
    std::function<void(PairTest&)> change;
    std::vector<uint16_t> ids;
  };
  const Case cases[] = {
      {"valid here, unknown there", [](PairTest& t) { t.there.Get(26)->m_status = PARM_UNKNOWN; }, {26}},
      {"unread here, valid there", [](PairTest& t) { t.here.Get(26)->m_status = PARM_UNREAD; }, {26}},
      {"unknown on both sides",
       [](PairTest& t) { t.here.Get(26)->m_status = t.there.Get(26)->m_status = PARM_UNKNOWN; },
       {}},
      {"unlisted here: not compared",
       [](PairTest& t) {
         t.here.Get(26)->m_listedFlag = false;
         t.there.Get(26)->m_number = 5.0;
       },
       {}},
      {"only here, valid", [](PairTest& t) { t.here.Add(40); }, {40}},
      {"only here, unavailable", [](PairTest& t) { t.here.Add(40, PARM_NUMERIC, PARM_UNAVAILABLE); }, {}},
      {"only there, unknown", [](PairTest& t) { t.there.Add(41, PARM_NUMERIC, PARM_UNKNOWN); }, {41}},
      {"only there, unavailable", [](PairTest& t) { t.there.Add(41, PARM_NUMERIC, PARM_UNAVAILABLE); }, {}},
      {"texts differ",
       [](PairTest& t) {
         t.here.Add(13, PARM_TEXT)->m_valueText = "A";
         t.there.Add(13, PARM_TEXT)->m_valueText = "B";
       },
       {13}},
  };
  for (const Case& c : cases) {
    SetUpFresh();
    c.change(*this);
    std::vector<uint16_t> ids;
    EXPECT_EQ(here.CompareDevices(there, ids), c.ids.empty()) << c.what;
    EXPECT_EQ(ids, c.ids) << c.what;
  }
}

TEST_F(PairTest, CompareRows) {
  ServiceParameter* tagHere = here.Add(13, PARM_TEXT);
  ServiceParameter* tagThere = there.Add(13, PARM_TEXT);
  tagHere->m_valueText = "";  // an empty text shows empty, as on the card
  tagThere->m_valueText = "PT-2";
  tagHere->m_wizardValueFlag = true;
  tagHere->m_compareFlag = false;
  there.Get(26)->m_number = 150.0;
  there.Get(26)->m_access = 0;  // its text cannot be read

  std::vector<uint16_t> ids;
  std::vector<std::unique_ptr<CCompareRow>> rows;
  ASSERT_EQ(here.BuildCompareRows(there, ids, rows), 0);
  EXPECT_EQ(ids, (std::vector<uint16_t>{13, 26}));
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0]->hereText, "");
  EXPECT_EQ(rows[0]->thereText, "PT-2");
  EXPECT_EQ(rows[0]->compareFlag, 0);
  EXPECT_EQ(rows[0]->wizardValueFlag, 1);
  EXPECT_EQ(rows[1]->hereText, "100.0");
  EXPECT_EQ(rows[1]->thereText, "?????");
  EXPECT_EQ(rows[1]->compareFlag, 1);
  EXPECT_EQ(rows[1]->wizardValueFlag, 0);
}

// A row is listed only where the two sides show something different, as the compare
// window shows them: an empty text as empty, "?????" where no value is known or no text can
// be had. Where neither side shows a value, the two texts decide, and a side that is not
// available holds nothing to list; where both hold a valid value that shows as one, the
// values are compared.
TEST_F(PairTest, ListsOnlyWhatTheTwoSidesShowDifferent) {
  struct Case {
    const char* what;
    std::function<void(PairTest&)> change;
    std::vector<uint16_t> ids;
    std::vector<std::pair<std::string, std::string>> rows;
  };
  const auto text = [](ServiceDevObj& d, const std::string& value, uint16_t status = PARM_VALID) {
    ServiceParameter* p = d.Add(55, PARM_TEXT, status);
    p->m_valueText = value;
    return p;
  };
  const Case cases[] = {
      {"a status the document does not keep: empty against empty",
       [](PairTest& t) {
         t.here.Add(45, PARM_STATUS, PARM_VALID)->m_access = 0;  // no text of its own
         t.here.Get(45)->m_flags[2] = 1;
         t.there.Add(45, PARM_STATUS, PARM_UNAVAILABLE);
       },
       {}, {}},
      {"no text on either side: ????? against ?????",
       [](PairTest& t) {
         t.here.Add(45, PARM_STATUS, PARM_VALID)->m_access = 0;
         t.there.Add(45, PARM_STATUS, PARM_UNKNOWN);
       },
       {}, {}},
      {"empty texts, valid on both sides, holding other flags",
       [text](PairTest& t) {
         text(t.here, "")->m_flags[0] = 1;
         text(t.there, "");
       },
       {}, {}},
      {"an empty text against an unavailable one", [text](PairTest& t) {
         text(t.here, "");
         text(t.there, "", PARM_UNAVAILABLE);
       }, {}, {}},
      {"an empty text against an unknown one: the two show different texts", [text](PairTest& t) {
         text(t.here, "");
         text(t.there, "", PARM_UNKNOWN);
       }, {55}, {{"", "?????"}}},
      {"a text against an unknown one", [text](PairTest& t) {
         text(t.here, "Boiler");
         text(t.there, "Boiler", PARM_UNKNOWN);
       }, {55}, {{"Boiler", "?????"}}},
      {"a text against an empty one", [text](PairTest& t) {
         text(t.here, "Boiler");
         text(t.there, "");
       }, {55}, {{"Boiler", ""}}},
      // A value is the same where it shows the same, as the download's check sees it: the
      // fields its kind does not use (another program's file fills them otherwise) list no
      // row.
      {"equal texts holding other flags and choices: nothing shows different",
       [text](PairTest& t) {
         ServiceParameter* here = text(t.here, "Boiler");
         here->m_flags[0] = 1;
         here->m_choice = 0;
         text(t.there, "Boiler")->m_choice = 255;
       },
       {}, {}},
      {"equal choices holding other texts: nothing shows different",
       [](PairTest& t) { t.here.Get(21)->m_valueText = "choice 1"; }, {}, {}},
      {"choices that show different texts", [](PairTest& t) { t.there.Get(21)->m_choice = 2; }, {21},
       {{"choice 1", "choice 2"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SetUpFresh();
    c.change(*this);
    std::vector<uint16_t> ids;
    std::vector<std::unique_ptr<CCompareRow>> rows;
    EXPECT_EQ(here.BuildCompareRows(there, ids, rows), c.ids.empty() ? 1 : 0);
    EXPECT_EQ(ids, c.ids);
    std::vector<std::pair<std::string, std::string>> shown;
    for (const auto& row : rows) shown.emplace_back(row->hereText, row->thereText);
    EXPECT_EQ(shown, c.rows);
  }
}

TEST_F(PairTest, CompareRowsOfEqualObjectsAndOfAMissingParameter) {
  std::vector<uint16_t> ids;
  std::vector<std::unique_ptr<CCompareRow>> rows;
  EXPECT_EQ(here.BuildCompareRows(there, ids, rows), 1);
  EXPECT_TRUE(rows.empty());

  there.Get(26)->m_number = 150.0;
  here.Add(40);  // only here: listed, and no row can be built for it
  EXPECT_EQ(here.BuildCompareRows(there, ids, rows), CDevObj::kNoSuchParameter);
  EXPECT_EQ(ids, (std::vector<uint16_t>{26, 40}));
  EXPECT_EQ(rows.size(), 1u);  // the rows built before it stay
}

// ---- Copy --------------------------------------------------------------------------------

TEST(CopyValues, PairByPairAlongBothLists) {
  HostStub host;
  ScopedHost scoped(host);
  ServiceDevObj source;
  ServiceDevObj target;
  source.Add(50);  // at the tail of the source's list: the target has no partner for it
  ServiceParameter* number = source.Add(10);
  number->m_number = 4.5;
  ServiceParameter* text = source.Add(13, PARM_TEXT);
  text->m_valueText = "PT-7";
  source.Add(40, PARM_COMMAND, PARM_UNAVAILABLE);
  ServiceParameter* flags = source.Get(10);
  flags->m_flags[3] = 1;

  target.Add(10, PARM_NUMERIC, PARM_UNKNOWN);
  target.Add(13, PARM_TEXT, PARM_UNREAD);
  ServiceParameter* targetCommand = target.Add(40, PARM_COMMAND, PARM_VALID);

  CDevObj& result = (target = source);
  EXPECT_EQ(&result, &target);
  EXPECT_EQ(target.Get(10)->m_number, 4.5);
  EXPECT_EQ(target.Get(10)->m_flags[3], 1);
  EXPECT_EQ(target.Get(10)->m_status, PARM_VALID);
  EXPECT_EQ(target.Get(13)->m_valueText, "PT-7");
  EXPECT_EQ(target.Get(13)->m_status, PARM_VALID);
  EXPECT_EQ(targetCommand->m_status, PARM_VALID);  // a command's status is not copied

  // CopyValuesFrom pairs by list position: a shorter source leaves the rest alone.
  ServiceDevObj shorter;
  shorter.Add(40, PARM_COMMAND);
  target.Get(10)->m_number = 1.0;
  target.CopyValuesFrom(shorter);
  EXPECT_EQ(target.Get(10)->m_number, 1.0);
}

}  // namespace
