#pragma once
// CGraph: the program's wrapper of the graph control. Every operation is one dispatch call
// by dispatch id on the control it is bound to (graph/graph_dispids.h). Host functions are
// handed over by address (graph/host_functions.h).

#include <cstdint>
#include <string>

#include "framework/controls/display_controls.h"
#include "graph/host_functions.h"

class CGraph : public CDispatchWrapper {
 public:
  using CDispatchWrapper::CDispatchWrapper;

  void SetGraphMode(int32_t mode) const;
  std::string GetPickX() const;
  std::string GetPickY() const;
  std::string GetPickZ() const;
  std::string GetUnitsX() const;
  void SetUnitsX(const std::string& units) const;
  std::string GetUnitsY() const;
  void SetUnitsY(const std::string& units) const;
  void SetUnitsZ(const std::string& units) const;
  double GetXmin() const;
  void SetXmin(double value) const;
  double GetXmax() const;
  void SetXmax(double value) const;
  void SetYmin(double value) const;
  void SetYmax(double value) const;
  int32_t GetRotation() const;
  void SetRotation(int32_t rotation) const;
  void SetFrame(int16_t frame) const;
  void SetFunc3D(KivGraphSurfaceFunction function) const;
  bool GetAxis() const;
  void SetAxis(bool axis) const;
  int32_t GetFrames() const;
  bool GetShadow() const;
  void SetShadow(bool shadow) const;
  bool Set2DPoint(double x, double y, int32_t point, int32_t graph) const;
  bool GetError(int32_t first, int32_t second, double* average, double* peak) const;
  bool ClearFunction(int32_t index) const;
  void SetFunc2D(int16_t index, KivGraphCurveFunction function) const;
  uint32_t GetFunctionColor(int32_t index) const;
  void Refresh() const;

 private:
  std::string GetText(int32_t dispid) const;
  double GetDouble(int32_t dispid) const;
  int32_t GetInt(int32_t dispid) const;
};
