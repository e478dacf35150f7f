#include "framework/controls/graph_wrapper.h"

#include "graph/graph_dispids.h"

using kiv::controls::InvokeResult;
using kiv::controls::Pointer;
using kiv::controls::Variant;
using namespace kiv::graph;

std::string CGraph::GetText(int32_t dispid) const {
  Variant value;
  if (Get(dispid, value) != InvokeResult::Ok) return {};
  if (const auto* text = std::get_if<std::string>(&value)) return *text;
  return {};
}

double CGraph::GetDouble(int32_t dispid) const {
  Variant value;
  if (Get(dispid, value) != InvokeResult::Ok) return 0.0;
  if (const auto* d = std::get_if<double>(&value)) return *d;
  if (const auto* i = std::get_if<int32_t>(&value)) return *i;
  return 0.0;
}

int32_t CGraph::GetInt(int32_t dispid) const {
  Variant value;
  if (Get(dispid, value) != InvokeResult::Ok) return 0;
  if (const auto* i = std::get_if<int32_t>(&value)) return *i;
  if (const auto* b = std::get_if<bool>(&value)) return *b ? 1 : 0;
  return 0;
}

void CGraph::SetGraphMode(int32_t mode) const { Put(kDispGraphMode, mode); }
std::string CGraph::GetPickX() const { return GetText(kDispPickX); }
std::string CGraph::GetPickY() const { return GetText(kDispPickY); }
std::string CGraph::GetPickZ() const { return GetText(kDispPickZ); }
std::string CGraph::GetUnitsX() const { return GetText(kDispUnitsX); }
void CGraph::SetUnitsX(const std::string& units) const { Put(kDispUnitsX, units); }
std::string CGraph::GetUnitsY() const { return GetText(kDispUnitsY); }
void CGraph::SetUnitsY(const std::string& units) const { Put(kDispUnitsY, units); }
void CGraph::SetUnitsZ(const std::string& units) const { Put(kDispUnitsZ, units); }
double CGraph::GetXmin() const { return GetDouble(kDispXmin); }
void CGraph::SetXmin(double value) const { Put(kDispXmin, value); }
double CGraph::GetXmax() const { return GetDouble(kDispXmax); }
void CGraph::SetXmax(double value) const { Put(kDispXmax, value); }
void CGraph::SetYmin(double value) const { Put(kDispYmin, value); }
void CGraph::SetYmax(double value) const { Put(kDispYmax, value); }
int32_t CGraph::GetRotation() const { return GetInt(kDispRotation); }
void CGraph::SetRotation(int32_t rotation) const { Put(kDispRotation, rotation); }
void CGraph::SetFrame(int16_t frame) const { Put(kDispFrame, static_cast<int32_t>(frame)); }
void CGraph::SetFunc3D(KivGraphSurfaceFunction function) const {
  Put(kDispFunc3D, Pointer{SurfaceAddress(function)});
}
bool CGraph::GetAxis() const { return GetInt(kDispAxis) != 0; }
void CGraph::SetAxis(bool axis) const { Put(kDispAxis, axis); }
int32_t CGraph::GetFrames() const { return GetInt(kDispFrames); }
bool CGraph::GetShadow() const { return GetInt(kDispShadow) != 0; }
void CGraph::SetShadow(bool shadow) const { Put(kDispShadow, shadow); }

bool CGraph::Set2DPoint(double x, double y, int32_t point, int32_t graph) const {
  Variant result;
  return AsBool(Call(kDispSet2DPoint, {x, y, point, graph}, &result), result);
}

bool CGraph::GetError(int32_t first, int32_t second, double* average, double* peak) const {
  Variant result;
  const auto status = Call(kDispGetError,
                           {first, second, Pointer{reinterpret_cast<uintptr_t>(average)},
                            Pointer{reinterpret_cast<uintptr_t>(peak)}},
                           &result);
  return AsBool(status, result);
}

bool CGraph::ClearFunction(int32_t index) const {
  Variant result;
  return AsBool(Call(kDispClearFunction, {index}, &result), result);
}

void CGraph::SetFunc2D(int16_t index, KivGraphCurveFunction function) const {
  PutIndexed(kDispFunc2D, static_cast<int32_t>(index), Pointer{CurveAddress(function)});
}

uint32_t CGraph::GetFunctionColor(int32_t index) const {
  Variant value;
  if (Get(kDispFunctionColor, value, {index}) != InvokeResult::Ok) return 0;
  if (const auto* i = std::get_if<int32_t>(&value)) return static_cast<uint32_t>(*i);
  return 0;
}

void CGraph::Refresh() const { Call(kDispRefresh, {}); }
