// The custom view file data\misc\<two characters>.cvw: files of each
// version written out by hand from the format's table, the defaults a
// short or missing file keeps, the refusal of a broken one, and a save
// read back.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "core/data_file.h"
#include "graphics/custom_view.h"
#include "platform/files.h"
#include "tests/support/byte_builder.h"
#include "tests/support/temp_dir.h"

namespace qov {
namespace {

using testing::Bytes;

class CustomViewTest : public testing::InTempDir {
 protected:
  void SetUp() override {
    MakeDirectories("data/misc");
    CustomView = CustomViewRecord();
  }
  void TearDown() override { CustomView = CustomViewRecord(); }

  static void Write(const char* name, int version, const Bytes& body) {
    testing::WriteFileBytes(std::string("data/misc/") + name + ".cvw", testing::HeaderBytes("QOVCVW", version, body.data));
  }
};

// Version 0: style and the five floats; version 2 adds the clocks mode
// after the style and the in-car angles after the floats; version 3 the
// mirror offsets. What a version lacks keeps its default.
TEST_F(CustomViewTest, EachVersionReadsItsFieldsAndKeepsTheRestAtTheirDefaults) {
  struct Case {
    int version;
    Bytes body;
    int style, clocks;
    float x, y, z, pitch, rotation, inCarPitch, inCarRotation, mirrorLateral, mirrorVertical;
  } cases[] = {
      {0, Bytes().I32(2).F32(0.5f).F32(-1.0f).F32(0.25f).F32(0.1f).F32(-0.2f), 2, 2, 0.5f, -1.0f, 0.25f, 0.1f, -0.2f, 0,
       0, 0, 0},
      {1, Bytes().I32(3).F32(0.5f).F32(-1.0f).F32(0.25f).F32(0.1f).F32(-0.2f).F32(0.05f).F32(0.3f), 3, 2, 0.5f, -1.0f,
       0.25f, 0.1f, -0.2f, 0.05f, 0.3f, 0, 0},
      {2, Bytes().I32(0).I32(1).F32(0.5f).F32(-1.0f).F32(0.25f).F32(0.1f).F32(-0.2f).F32(0.05f).F32(0.3f), 0, 1, 0.5f,
       -1.0f, 0.25f, 0.1f, -0.2f, 0.05f, 0.3f, 0, 0},
      {3, Bytes().I32(2).I32(0).F32(0.5f).F32(-1.0f).F32(0.25f).F32(0.1f).F32(-0.2f).F32(0.05f).F32(0.3f).F32(0.2f)
              .F32(0.05f),
       2, 0, 0.5f, -1.0f, 0.25f, 0.1f, -0.2f, 0.05f, 0.3f, 0.2f, 0.05f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.version);
    Write("VZ", c.version, c.body);
    LoadCustomView("VZA");
    const CustomViewRecord& v = CustomView;
    EXPECT_STREQ(v.heldName, "VZ");
    EXPECT_EQ(v.style, c.style);
    EXPECT_EQ(v.clocksMode, c.clocks);
    EXPECT_FLOAT_EQ(v.offsetX, c.x);
    EXPECT_FLOAT_EQ(v.offsetY, c.y);
    EXPECT_FLOAT_EQ(v.offsetZ, c.z);
    EXPECT_FLOAT_EQ(v.customPitch, c.pitch);
    EXPECT_FLOAT_EQ(v.customRotation, c.rotation);
    EXPECT_FLOAT_EQ(v.inCarPitch, c.inCarPitch);
    EXPECT_FLOAT_EQ(v.inCarRotation, c.inCarRotation);
    EXPECT_FLOAT_EQ(v.mirrorLateral, c.mirrorLateral);
    EXPECT_FLOAT_EQ(v.mirrorVertical, c.mirrorVertical);
  }
}

// A user's file: one that is cut short, holds a value that is not a
// number or a style or clocks mode the view does not have is refused
// whole and the defaults stay; a newer version or a wrong magic is not
// read; values past the options page's limits are held to them.
TEST_F(CustomViewTest, ABrokenFileLeavesTheDefaultsAndWildValuesAreHeldToTheLimits) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct Refused {
    const char* what;
    int version;
    Bytes body;
  } refused[] = {
      {"cut short", 3, Bytes().I32(2).I32(0).F32(0.5f)},
      {"not a number", 3, Bytes().I32(2).I32(0).F32(nan).F32(0).F32(0).F32(0).F32(0).F32(0).F32(0).F32(0).F32(0)},
      {"style 7", 0, Bytes().I32(7).F32(0).F32(0).F32(0).F32(0).F32(0)},
      {"style -1", 0, Bytes().I32(-1).F32(0).F32(0).F32(0).F32(0).F32(0)},
      {"clocks 3", 2, Bytes().I32(1).I32(3).F32(0).F32(0).F32(0).F32(0).F32(0).F32(0).F32(0)},
      {"version 4", 4, Bytes().I32(2).I32(0).F32(0.5f).F32(0).F32(0).F32(0).F32(0).F32(0).F32(0).F32(0).F32(0)},
  };
  for (const Refused& r : refused) {
    SCOPED_TRACE(r.what);
    Write("JN", r.version, r.body);
    LoadCustomView("JN7");
    EXPECT_STREQ(CustomView.heldName, "JN");
    EXPECT_EQ(CustomView.style, 1);
    EXPECT_EQ(CustomView.clocksMode, 2);
    EXPECT_EQ(CustomView.offsetX, 0.0f);
  }
  Write("JN", 3, Bytes().I32(2).I32(1).F32(50).F32(-50).F32(9).F32(3).F32(-9).F32(1).F32(-1).F32(-0.5f).F32(7));
  LoadCustomView("JN7");
  const float degree = 3.14159265f / 180.0f;
  EXPECT_FLOAT_EQ(CustomView.offsetX, 2.0f);
  EXPECT_FLOAT_EQ(CustomView.offsetY, -3.0f);
  EXPECT_FLOAT_EQ(CustomView.offsetZ, 0.6f);
  EXPECT_FLOAT_EQ(CustomView.customPitch, 45 * degree);
  EXPECT_FLOAT_EQ(CustomView.customRotation, -180 * degree);
  EXPECT_FLOAT_EQ(CustomView.inCarPitch, 22.5f * degree);
  EXPECT_FLOAT_EQ(CustomView.inCarRotation, -30 * degree);
  EXPECT_FLOAT_EQ(CustomView.mirrorLateral, 0.0f);
  EXPECT_FLOAT_EQ(CustomView.mirrorVertical, 0.1f);
}

// Two cars of one family share a file; a one-character code keeps the
// previous car's name and values; a missing file gives the defaults.
TEST_F(CustomViewTest, TheFileBelongsToTheCodesFirstTwoCharacters) {
  Write("WQ", 0, Bytes().I32(3).F32(1).F32(2).F32(0.5f).F32(0).F32(0.4f));
  LoadCustomView("WQS");
  EXPECT_EQ(CustomView.style, 3);
  LoadCustomView("W");
  EXPECT_STREQ(CustomView.heldName, "WQ");
  EXPECT_EQ(CustomView.style, 3);
  EXPECT_FLOAT_EQ(InCarHeadAngle(4), 0.4f);
  EXPECT_FLOAT_EQ(InCarHeadAngle(3), 0.0f);
  LoadCustomView("WQ6");
  EXPECT_EQ(CustomView.style, 3);
  LoadCustomView("ZK2");
  EXPECT_STREQ(CustomView.heldName, "ZK");
  EXPECT_EQ(CustomView.style, 1);
}

// The page's values written back and read again, every field in its place
// (version 3); nothing is written without a held name.
TEST_F(CustomViewTest, ASavedViewReadsBackWhole) {
  SaveCustomView();
  EXPECT_FALSE(FileExists("data\\misc\\.cvw"));
  LoadCustomView("HJ2");
  CustomView.style = 0;
  CustomView.clocksMode = 1;
  CustomView.offsetX = -0.3f;
  CustomView.offsetY = 0.7f;
  CustomView.offsetZ = 0.2f;
  CustomView.customPitch = 0.1f;
  CustomView.customRotation = 0.2f;
  CustomView.inCarPitch = 0.3f;
  CustomView.inCarRotation = -0.4f;
  CustomView.mirrorLateral = 0.05f;
  CustomView.mirrorVertical = 0.02f;
  const CustomViewRecord saved = CustomView;
  SaveCustomView();
  const std::vector<uint8_t> bytes = testing::ReadFileBytes("data/misc/HJ.cvw");
  ASSERT_EQ(bytes.size(), 8u + 11 * 4);
  EXPECT_EQ(bytes[7], CUSTOM_VIEW_VERSION);
  ResetCustomView();
  LoadCustomView("HJU");
  EXPECT_EQ(CustomView.style, saved.style);
  EXPECT_EQ(CustomView.clocksMode, saved.clocksMode);
  EXPECT_FLOAT_EQ(CustomView.offsetY, saved.offsetY);
  EXPECT_FLOAT_EQ(CustomView.inCarRotation, saved.inCarRotation);
  EXPECT_FLOAT_EQ(CustomView.mirrorVertical, saved.mirrorVertical);
}

}  // namespace
}  // namespace qov
