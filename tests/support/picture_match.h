// Pictures drawn by tests against the pictures committed beside them. Run
// the tests with QOV_UPDATE_PICTURES=1 to write the pictures anew, and look
// at them.
#pragma once
#include <gtest/gtest.h>

#include <string>

#include "platform/gfx_api.h"
#include "tests/support/png.h"

namespace qov::testing {

// Success when at most `maxDiffering` channel values of `drawn` differ from
// the picture at `path` by more than `tolerance` (renderers may round the
// last bit differently).
::testing::AssertionResult MatchesPicture(const GreyImage& drawn, const std::string& path, int tolerance,
                                          int maxDiffering);
::testing::AssertionResult MatchesPicture(const ColourImage& drawn, const std::string& path, int tolerance,
                                          int maxDiffering);

// Starts the OpenGL device on SDL's offscreen driver and Mesa's software
// renderer (the same on every machine, with or without a display) with a
// back buffer of the size given. Null when there is none here, with the
// reason in `why`.
// `rendererThreads` lets the software renderer draw on its own threads, as
// it does for a player (the frame benchmarks); without them every picture
// is drawn on this thread, the same on every run.
GfxApi* StartOffscreenDevice(int width, int height, const char** why, bool rendererThreads = false);

// Each `factor` x `factor` square of pixels as its mean (the committed
// pictures of the 1280 x 720 scenes are kept at a quarter of the size).
ColourImage Shrunk(const ColourImage& image, int factor);
// The device's back buffer as an RGB image (empty when it cannot be read).
ColourImage ReadBackBufferImage(GfxApi& device);

}  // namespace qov::testing
