#pragma once
// A graph control created through the control registry inside a parent widget, with its
// events recorded, and small helpers to drive it by dispatch id.

#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QWidget>
#include <memory>
#include <string>
#include <vector>

#include "framework/controls/control_registry.h"
#include "graph/graph_ctrl.h"
#include "graph/graph_dispids.h"
#include "graph/host_functions.h"

namespace kiv::graph::test {

using kiv::controls::InvokeKind;
using kiv::controls::InvokeResult;
using kiv::controls::Pointer;
using kiv::controls::Variant;

QApplication& App();

// A readable form of a dispatch value ("double 2.5", "string X-axis"), to compare and print.
std::string Show(const Variant& value);
#define EXPECT_VARIANT(actual, expected) \
  EXPECT_EQ(::kiv::graph::test::Show(actual), ::kiv::graph::test::Show(expected))

class EventRecorder : public kiv::controls::ControlEventSink {
 public:
  void FireEvent(int32_t dispid, const std::vector<Variant>& args) override {
    events.push_back(dispid);
    argument_counts.push_back(args.size());
  }
  std::vector<int32_t> events;
  std::vector<size_t> argument_counts;
};

class GraphTest : public ::testing::Test {
 protected:
  void SetUp() override {
    App();
    parent_ = std::make_unique<QWidget>();
    kiv::controls::ControlRegistry::Register(kGraphClsid, kGraphLibrary);
    std::string error;
    control_ = kiv::controls::ControlRegistry::Create(kGraphClsid, parent_.get(), &error);
    ASSERT_NE(control_, nullptr) << error;
    graph_ = dynamic_cast<CGraphCtrl*>(control_.get());
    ASSERT_NE(graph_, nullptr);
    control_->SetEventSink(&events_);
  }
  void TearDown() override {
    control_.reset();
    parent_.reset();
  }

  Variant Get(int32_t dispid, std::vector<Variant> args = {}) {
    Variant result;
    EXPECT_EQ(control_->Invoke(dispid, InvokeKind::PropertyGet, args, &result), InvokeResult::Ok)
        << "get " << dispid;
    return result;
  }
  InvokeResult Put(int32_t dispid, Variant value) {
    Variant result;
    return control_->Invoke(dispid, InvokeKind::PropertyPut, {std::move(value)}, &result);
  }
  Variant Call(int32_t dispid, std::vector<Variant> args) {
    Variant result;
    EXPECT_EQ(control_->Invoke(dispid, InvokeKind::Method, args, &result), InvokeResult::Ok)
        << "call " << dispid;
    return result;
  }
  void SetCurve(int16_t index, KivGraphCurveFunction function) {
    Variant result;
    ASSERT_EQ(control_->Invoke(kDispFunc2D, InvokeKind::PropertyPut,
                               {int32_t{index}, Pointer{CurveAddress(function)}}, &result),
              InvokeResult::Ok);
  }
  // Paints the control at the given size, as the window shows it.
  QImage Render(int width, int height) {
    QWidget* window = control_->Widget();
    window->resize(width, height);
    return window->grab().toImage().convertToFormat(QImage::Format_RGB32);
  }
  QImage Render() {
    QWidget* window = control_->Widget();
    return window->grab().toImage().convertToFormat(QImage::Format_RGB32);
  }
  // Saves a picture for a person to look at when KIV_GRAPH_SNAPSHOTS names a folder.
  static void Snapshot(const QImage& image, const char* name);

  // Mouse input as the window gets it.
  void Press(int x, int y);
  void Drag(int x, int y);
  void Release(int x, int y);

  std::unique_ptr<QWidget> parent_;
  std::unique_ptr<kiv::controls::Control> control_;
  CGraphCtrl* graph_ = nullptr;
  EventRecorder events_;
};

}  // namespace kiv::graph::test
