#pragma once
// A magnetic-flow document's values as a saved file holds them (set raw), for the tests that
// download a document to the simulated meter or show it on the cards.

#include <gtest/gtest.h>

#include <cstdint>

#include "core/dev_obj.h"
#include "core/parameter.h"

// The raw choice (number) of the document's parameter id; a parameter the device class does
// not have is passed over, a value it refuses fails the test.
inline void SetRawChoice(CDevObj& doc, uint16_t id, int16_t c) {
  if (CParameter* p = doc.GetParameter(id)) {
    ASSERT_EQ(p->SetChoiceEx(c, 3), 0) << "id " << id;
  }
}
inline void SetRawNumber(CDevObj& doc, uint16_t id, double x) {
  if (CParameter* p = doc.GetParameter(id)) {
    ASSERT_EQ(p->SetNumberEx(x, 3), 0) << "id " << id;
  }
}

// What every such document holds: tag "FT-1", DODO hardware (Garrox, Holvin) with the
// display and an open-collector pulse card with the preset totalizer, a 100 mm detector,
// volume flow in l/h, range 0 to 0.75 of the limit, 2 s damping, excitation current 250 mA,
// and the pulse, failsafe, alarm and totalizer settings. The sensor type, the dummies, the
// range mode, the pulse units and the user coefficient are each test's own.
inline void FillMagflowDocument(CDevObj& doc) {
  const auto choose = [&doc](uint16_t id, int16_t c) { SetRawChoice(doc, id, c); };
  const auto set = [&doc](uint16_t id, double x) { SetRawNumber(doc, id, x); };
  ASSERT_EQ(doc.GetParameter(0)->SetValueTextEx("FT-1", 3), 0);
  choose(526, 3);  // DODO hardware (Garrox, Holvin)
  choose(479, 1);  // display only
  choose(481, 1);  // open collector
  choose(483, 2);
  choose(484, 2);  // "2: Ext. Auto-Zero"
  choose(485, 1);  // "1: Alarm Error"
  choose(471, 8);  // 100 mm
  choose(135, 0);  // volume flow
  choose(51, 2);   // l/h
  set(1, 0.0);
  set(9, 0.75);
  set(13, 2.0);
  set(493, 250.0);
  set(517, 1.0);
  choose(504, 2);
  choose(476, 1);
  choose(519, 1);
  choose(480, 1);
  set(507, 12.0);
  set(508, 100.0);
  set(509, -10.0);
  set(511, 5.0);
  choose(510, 1);
  choose(486, 85);
  set(487, 1.5);
  choose(488, 3);
  set(489, 5.0);
  set(506, 123456.0);
  set(521, 42.0);
}
