/*
 * HostStub takes the host's place while a ScopedHost is alive: queued message-box answers are used
 * first, then a default for each style. With no stub in place, a silent host answers empty
 * strings, language 14 and each option's given default.
 */
#include <gtest/gtest.h>

#include "core/host_stub.h"

TEST(HostStub, AnswersQueuedMessageBoxesThenDefaults) {
  HostStub stub;
  ScopedHost scope(stub);
  stub.answers = {mb::kIdCancel};
  EXPECT_EQ(Host().MessageBox("first", mb::kOkCancel, 7), mb::kIdCancel);
  EXPECT_EQ(Host().MessageBox("second", mb::kYesNo, 8), mb::kIdYes);
  EXPECT_EQ(Host().MessageBox("third", mb::kOk, 9), mb::kIdOk);
  ASSERT_EQ(stub.messages.size(), 3u);
  EXPECT_EQ(stub.messages[1].helpId, 8u);
}

TEST(HostStub, SilentHostIsInForceWithoutOne) {
  EXPECT_EQ(Host().LoadString(3), "");
  EXPECT_EQ(Host().LanguageCode(), 14);
  EXPECT_EQ(Host().OptionString("Linkbox", "COM1"), "COM1");
}
