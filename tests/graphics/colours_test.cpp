/*
 * Checks how colours are packed for 16-bit and 32-bit surfaces, the named text colours, and the
 * car colour files. The file tests build a body of name and paint bytes, put a header with a
 * version before it and load it into a CarColours record. Loading holds the paint to its range,
 * while a refused file leaves the record as it was. The last test swaps in a message hook to see
 * which failures reach the caller's screen.
 */
#include "graphics/colours.h"

#include <gtest/gtest.h>

#include <cstring>

#include "core/data_file.h"
#include "graphics/car_colours.h"
#include "tests/support/temp_dir.h"

namespace qov {
namespace {

// Packing drops low bits. {8, 4, 8} in 565 keeps one unit of each channel, 0x0800 + 0x0020 +
// 0x0001 = 0x0821; in 555 green has a bit less, 4 >> 3 is 0, and 0x0401 remains. {1, 2, 3}
// vanishes in both. The 32-bit form sets the top byte to 0xFF.
TEST(ColourTest, Packers) {
  struct Case {
    int r, g, b;
    uint32_t xrgb, p565, p555;
  } cases[] = {
      {255, 255, 255, 0xFFFFFFFFu, 0xFFFF, 0x7FFF},
      {255, 0, 0, 0xFFFF0000u, 0xF800, 0x7C00},
      {0, 255, 0, 0xFF00FF00u, 0x07E0, 0x03E0},
      {1, 2, 3, 0xFF010203u, 0x0000, 0x0000},
      {8, 4, 8, 0xFF080408u, 0x0821, 0x0401},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(::testing::Message() << k.r << "," << k.g << "," << k.b);
    EXPECT_EQ(PackColourXRGB(k.r, k.g, k.b), k.xrgb);
    EXPECT_EQ(Pack565(k.r, k.g, k.b), k.p565);
    EXPECT_EQ(Pack555(k.r, k.g, k.b), k.p555);
  }
  int r, g, b;
  Unpack565(0xFFFF, r, g, b);
  // Unpacking shifts back without filling the low bits: 31 * 8 = 248, so full white does not
  // return as 255.
  EXPECT_EQ(r, 248);
  EXPECT_EQ(g, 248);  // five bits of green, as from a 555 surface
  EXPECT_EQ(b, 248);
  Unpack555(0x03E0, r, g, b);
  EXPECT_EQ(g, 248);
  EXPECT_EQ(r + b, 0);
  // The choice outlives the call; the test ends with the 565 packer selected.
  SelectSurfacePacker(true);
  EXPECT_EQ(PackSurfaceColour(255, 0, 0), 0x7C00u);
  SelectSurfacePacker(false);
  EXPECT_EQ(PackSurfaceColour(255, 0, 0), 0xF800u);
}

TEST(ColourTest, CaretColoursFollowTheirBits) {
  InitTextColours();
  for (int i = 0; i < 8; ++i) {
    SCOPED_TRACE(i);
    // Bit 0 is red, bit 1 green and bit 2 blue, so colour 5 is red with blue.
    EXPECT_EQ(NamedColours[i].red, (i & 1) ? 255 : 0);
    EXPECT_EQ(NamedColours[i].green, (i & 2) ? 255 : 0);
    EXPECT_EQ(NamedColours[i].blue, (i & 4) ? 255 : 0);
  }
  EXPECT_EQ(NamedColours[COLOUR_PASTEL_RED], (Colour{250, 140, 120, 0}));
  EXPECT_EQ(NamedColours[COLOUR_MUTED_BLUE], (Colour{120, 150, 220, 0}));
}

class CarColoursTest : public testing::InTempDir {};

// The body is a 16-byte name padded with zeros, then four bytes for each colour. strnlen stops at
// 16, so a name that fills the field needs no terminator there.
std::vector<uint8_t> ColourBody(const char* name, std::vector<uint8_t> colours) {
  std::vector<uint8_t> body(16, 0);
  memcpy(body.data(), name, strnlen(name, 16));
  body.insert(body.end(), colours.begin(), colours.end());
  return body;
}

// Red 0 is raised to 10, green 255 is lowered to 160, and blue 100 and the fourth byte pass
// unchanged. The dot alone becomes a zero: the 'S' after it is still in place.
TEST_F(CarColoursTest, ReadHoldsPaintInRangeAndEndsNamesAtDots) {
  std::vector<uint8_t> colours;
  for (int i = 0; i < 8; ++i) colours.insert(colours.end(), {0, 255, 100, static_cast<uint8_t>(i)});
  testing::WriteFileBytes("c.col", testing::HeaderBytes("QOVCFG", 250, ColourBody("RED.STRIPE", colours)));
  CarColours c;
  ASSERT_EQ(CarColours::Load(c, "c.col", nullptr), 1);
  EXPECT_STREQ(std::string(c.name, 16).c_str(), "RED");
  EXPECT_EQ(c.name[4], 'S');
  for (int i = 0; i < 8; ++i) EXPECT_EQ(c.colours[i], (Colour{10, 160, 100, static_cast<uint8_t>(i)}));
}

TEST_F(CarColoursTest, SaveLoadAndDiffers) {
  CarColours c;
  // Exactly 16 characters, so the name has no terminator and must be handled by length. The paint
  // values lie within the range that loading enforces, so they come back unaltered.
  memcpy(c.name, "SIXTEEN CHARS OK", 16);
  for (int i = 0; i < 8; ++i) c.colours[i] = {static_cast<uint8_t>(10 + i), 50, 160, 1};
  ASSERT_EQ(CarColours::Save(c, "s.col", nullptr), 1);
  EXPECT_EQ(testing::ReadFileBytes("s.col").size(), 8u + 48u);
  CarColours back;
  ASSERT_EQ(CarColours::Load(back, "s.col", nullptr), 1);
  EXPECT_EQ(CarColours::Differs(c, back), 0);
  // The last colour's flags and the last name character are changed in turn, so a comparison that
  // stops early or skips the flags fails.
  back.colours[7].flags = 0;
  EXPECT_EQ(CarColours::Differs(c, back), 1);
  back = c;
  back.name[15] = 'X';
  EXPECT_EQ(CarColours::Differs(c, back), 1);
}

TEST_F(CarColoursTest, BadFilesLeaveTheColoursAlone) {
  CarColours c;
  memcpy(c.name, "KEEP", 4);
  c.colours[0] = {20, 30, 40, 0};
  // 16 + 20 = 36 of the 48 bytes: the name is whole and the colours break off, so nothing may be
  // stored before the full body has been read.
  std::vector<uint8_t> short_body = ColourBody("CUT", std::vector<uint8_t>(20, 50));
  testing::WriteFileBytes("short.col", testing::HeaderBytes("QOVCFG", 250, short_body));
  testing::WriteFileBytes("later.col", testing::HeaderBytes("QOVCFG", 251, ColourBody("NEW", std::vector<uint8_t>(32, 50))));
  for (const char* path : {"missing.col", "short.col", "later.col"}) {
    SCOPED_TRACE(path);
    EXPECT_EQ(CarColours::Load(c, path, nullptr), 0);
    EXPECT_EQ(std::string(c.name, 4), "KEEP");
    EXPECT_EQ(c.colours[0], (Colour{20, 30, 40, 0}));
  }
  EXPECT_EQ(CarColours::Save(c, "no/such/folder/x.col", nullptr), 0);
}

// The hook is a plain function and cannot capture, so its reports go to a global that the test
// clears before use.
std::vector<std::string> reports;
void RecordReport(Screen*, const char* text, const char* path) { reports.push_back(std::string(text) + " " + path); }

// The garage passes its screen: a file that cannot be read or written is
// named in a message box over it.
TEST_F(CarColoursTest, FailuresAreReportedOverTheCallersScreen) {
  reports.clear();
  DataFileMessageHook previousHook = SetDataFileMessageHook(RecordReport);
  // Any non-null pointer serves as the screen, because the recording hook ignores it.
  Screen* screen = reinterpret_cast<Screen*>(&reports);
  testing::WriteFileBytes("later.col", testing::HeaderBytes("QOVCFG", 251, ColourBody("NEW", std::vector<uint8_t>(32, 50))));
  CarColours c;
  EXPECT_EQ(CarColours::Load(c, "missing.col", screen), 0);
  EXPECT_EQ(CarColours::Load(c, "later.col", screen), 0);
  EXPECT_EQ(CarColours::Save(c, "no/such/folder/x.col", screen), 0);
  EXPECT_EQ(reports, (std::vector<std::string>{"Could not open file : missing.col",
                                               "File was created by a later version : later.col",
                                               "Could not create file : no/such/folder/x.col"}));
  // Without a screen the caller reports for itself.
  reports.clear();
  EXPECT_EQ(CarColours::Load(c, "missing.col", nullptr), 0);
  EXPECT_TRUE(reports.empty());
  SetDataFileMessageHook(previousHook);
}

}  // namespace
}  // namespace qov
