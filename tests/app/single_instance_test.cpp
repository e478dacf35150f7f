// One running program per settings root: a second start brings the first to the front
// and ends without touching its log or settings; programs with other roots never meet.

#include "app/single_instance.h"
#include "tests/app/app_fixture.h"

namespace kivtest {
namespace {

TEST_F(AppTest, SecondStartBringsTheFirstToTheFrontAndEnds) {
  auto first = Start();
  first->MainFrame()->showMinimized();
  ASSERT_TRUE(ProcessUntil([&] { return first->MainFrame()->isMinimized(); }));
  first->AppendLog("marker");
  const std::string log = ReadFile(LogPath());

  TestApp second;
  EXPECT_EQ(second.Run({"kiv"}), 0);
  EXPECT_EQ(second.StartStatus(), 0);
  EXPECT_EQ(second.MainFrame(), nullptr);
  EXPECT_EQ(second.Link(), nullptr);
  EXPECT_EQ(CKivApp::Instance(), first.get());  // the first stays the running program

  EXPECT_TRUE(ProcessUntil([&] { return !first->MainFrame()->isMinimized(); }));
  EXPECT_EQ(ReadFile(LogPath()), log);  // the second start did not touch the log
  EXPECT_EQ(MachineValue("Options", "IsRunning"), RegValue::String("TRUE"));

  first->ExitInstance();
  // Once the first has ended, a new start runs.
  auto third = Start();
  EXPECT_TRUE(third->IsStarted());
}

TEST_F(AppTest, ProgramsWithOtherSettingsRootsRunSideBySide) {
  auto first = Start();
  ::setenv("KIV_REGISTRY_ROOT", (root / "other-registry").c_str(), 1);
  auto second = Start();
  EXPECT_TRUE(first->IsStarted());
  EXPECT_TRUE(second->IsStarted());
}

TEST_F(AppTest, LockIsPerRootAndLeftoverSocketsAreReplaced) {
  const QString settingsRoot = QString::fromStdString((root / "registry").string());
  CSingleInstance a(settingsRoot);
  CSingleInstance b(settingsRoot + QStringLiteral("/../registry"));  // the same folder
  CSingleInstance other(settingsRoot + QStringLiteral("-2"));
  EXPECT_EQ(a.LockPath(), b.LockPath());
  EXPECT_NE(a.LockPath(), other.LockPath());
  EXPECT_TRUE(a.LockPath().startsWith(QString::fromStdString((root / "run").string())));

  // A socket file left by a program that died is no obstacle.
  std::ofstream(a.ServerName().toStdString()) << "stale";
  ASSERT_TRUE(a.Acquire());
  EXPECT_FALSE(b.Acquire());
  EXPECT_TRUE(other.Acquire());

  int requests = 0;
  QObject::connect(&a, &CSingleInstance::activationRequested, [&] { ++requests; });
  EXPECT_TRUE(b.AskRunningToFront());
  EXPECT_TRUE(ProcessUntil([&] { return requests == 1; }));

  a.Release();
  EXPECT_TRUE(b.Acquire());
}

}  // namespace
}  // namespace kivtest
