// Shadow maps for the hardware back ends' tests: a handle made as a test needs one, and
// the checks made on the shadow-map constants a refresh writes (the view-projection
// behind an empty matrix, and the pixel-side biases).
#pragma once
#include <gtest/gtest.h>

#include "media/base/handle.h"
#include "media/graphics/draw.h"
#include "media/graphics/render_settings.h"
#include "media/graphics/shadow_map.h"

namespace ZaDod {

// A shadow-map handle of the given size over a 20-unit cube, with no device part yet.
inline int MakeTestShadowMap(int width, int height) {
  const int handle = AddHandle(HANDLETYPE_SHADOWMAP, 0, -1);
  ShadowMapData* map = GetShadowMapData(handle);
  map->width = width;
  map->height = height;
  map->areaMin = Vector3F{-10.0f, -10.0f, -10.0f};
  map->areaMax = Vector3F{10.0f, 10.0f, 10.0f};
  return handle;
}

// A test map of size x size cleared to a red of `red`, which a draw of the map reads as its
// one channel; -1 when it cannot be drawn into.
inline int MakeClearedTestShadowMap(int size, int red) {
  const int handle = MakeTestShadowMap(size, size);
  if (ShadowMap_DrawSetup(GetShadowMapData(handle)) != 0) return -1;
  SetBackgroundColor(red, 0, 0);
  ClearDrawTarget(nullptr);
  const int end = ShadowMap_DrawEnd();
  SetBackgroundColor(0, 0, 0);
  return end == 0 ? handle : -1;
}

// vs and ps point at the slot's first vertex and pixel constants.
inline void ExpectShadowMapConstants(const float* vs, const float* ps, const ShadowMapData* map) {
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) {
      EXPECT_EQ(vs[16 + r * 4 + c], map->viewProjection.m[c][r]);
      EXPECT_EQ(vs[r * 4 + c], 0.0f);
    }
  EXPECT_FLOAT_EQ(ps[4], 0.004f);
  EXPECT_FLOAT_EQ(ps[5], map->secondBias);
  EXPECT_EQ(ps[6], 1.0f);
  EXPECT_EQ(ps[2], 0.0f);
}

}  // namespace ZaDod
