// Screens of the interface drawn into pictures: the OpenGL device on SDL's
// offscreen driver (Mesa's software renderer, the same on every machine)
// with the sample data's font and button box pictures, the interface's
// settings and colours as at start, and the game run mode. A fixture for
// the tests whose folder is the working folder of one test.
#pragma once
#include <gtest/gtest.h>

#include "tests/support/picture_match.h"
#include "tests/support/temp_dir.h"

namespace qov::testing {

class InterfacePictureTest : public InTempDir {
 protected:
  // Skips the test where no offscreen device starts.
  void StartPictures(int width, int height);
  void TearDown() override;
  // The back buffer after the frame drawn: the controls of the frame and
  // the message lines over a cleared screen.
  ColourImage DrawnFrame(uint32_t clearColour, void (*addControls)(void* context), void* context);
};

}  // namespace qov::testing
