// What every picture test of the front end's screens starts from: the
// tables, the settings, the default controls and AI names of the sample
// data, no background picture, and the clock of a running game.
#pragma once
#include "ai/ai.h"
#include "car/tyre_slip_curve.h"
#include "core/config.h"
#include "core/crc_tea.h"
#include "core/fixed.h"
#include "core/frame_clock.h"
#include "core/start_options.h"
#include "graphics/background_sky.h"

namespace qov::testing {

inline void PrepareFrontEndPictures() {
  BuildSineTables();
  Crc32MakeTable();
  BuildTyreSlipCurves();
  LoadConfig();
  SetDefaultControlBindings();
  LoadAiNames("data\\misc\\drv.nam");
  ClearBackgroundStack();
  FirstTime = 0;
  StartKind = START_NORMAL;
  GameClockMs = 50000;
}

}  // namespace qov::testing
