// Skin and helmet names arrive from other players and become parts of file
// names and download requests: only short plain names may pass.
#include "graphics/skin_names.h"

#include <gtest/gtest.h>

#include <cstring>

namespace qov {
namespace {

struct NameCase {
  const char* name;
  bool allowed;
};

TEST(SkinNamesTest, OnlyShortNamesOfLettersDigitsAndDashesPass) {
  const NameCase cases[] = {
      {"RED", true},
      {"blue_2", true},
      {"a-b_C-9", true},
      {"ABCDEFGHIJKLMNOP", true},   // 16 characters
      {"ABCDEFGHIJKLMNOPQ", false}, // 17
      {"", false},
      {"..", false},
      {"../cfg", false},
      {"a/b", false},
      {"a\\b", false},
      {"skin.jpg", false},
      {"two words", false},
      {"C:", false},
      {"%s%n", false},
      {"caf\xc3\xa9", false},       // bytes above 127
      {"tab\t", false},
  };
  for (const NameCase& c : cases) {
    EXPECT_EQ(IsSkinNameAllowed(c.name), c.allowed) << '"' << c.name << '"';
    EXPECT_STREQ(UsableSkinName(c.name), c.allowed ? c.name : "DEFAULT") << '"' << c.name << '"';
  }
  EXPECT_FALSE(IsSkinNameAllowed(nullptr));
  EXPECT_STREQ(UsableSkinName(nullptr), "DEFAULT");
}

}  // namespace
}  // namespace qov
