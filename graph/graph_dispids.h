#pragma once
// Identity and dispatch ids of the graph control, for hosts that drive it through the
// control registry. Indexed properties take the index as the first argument and, for a
// put, the value as the second; out arguments of GetError are Pointer arguments holding the
// address of a double.

#include <cstdint>

namespace kiv::graph {

inline constexpr char kGraphClsid[] = "{F5E110F6-AC5F-11D1-AACB-00C04FB01837}";
inline constexpr char kGraphProgId[] = "GRAPH.GraphCtrl.1";
inline constexpr char kGraphLibrary[] = "libgraph.so";
// The property-set version the control stores (1.0).
inline constexpr uint32_t kGraphPropertyVersion = 0x00010000;

enum GraphDispid : int32_t {
  kDispGraphMode = 1,
  kDispPickX = 2,
  kDispPickY = 3,
  kDispPickZ = 4,
  kDispUnitsX = 5,
  kDispUnitsY = 6,
  kDispUnitsZ = 7,
  kDispXmin = 8,
  kDispXmax = 9,
  kDispYmin = 10,
  kDispYmax = 11,
  kDispRotation = 12,
  kDispFrame = 13,
  kDispFunc3D = 14,
  kDispAxis = 15,
  kDispFrames = 16,
  kDispShadow = 17,
  kDispSet2DPoint = 18,
  kDispGetError = 19,
  kDispClearFunction = 20,
  kDispFunc2D = 21,
  kDispFunctionColor = 22,
  // Stock members.
  kDispRefresh = -550,
  kDispAboutBox = -552,
  kDispReadyState = -525,
  kDispBackColor = -501,
  kDispCaption = -518,
  kDispEnabled = -514,
  kDispFont = -512,
  kDispForeColor = -513,
};

// Events of the control.
enum GraphEventDispid : int32_t {
  kEventPickpointSelected = 1,
  kEventReadyStateChange = -609,
};

// GRAPHMODE_TYPE
enum GraphModeType : int16_t { xy = 0, xyz = 1 };
// ROTATION_TYPE
enum RotationType : int16_t { None = 0, Left = 1, Right = 2 };

}  // namespace kiv::graph
