// The car models and their codes. A car's index in these tables is its
// model number everywhere: its bit in every car set, its record in the
// player profile, its number in packets.
#pragma once

namespace qov {

inline constexpr int CAR_MODEL_COUNT = 18;

extern const char* const CarCodes[CAR_MODEL_COUNT];  // three-letter model codes
extern const char* const CarNames[CAR_MODEL_COUNT];  // display names

// Index of the first code (name) equal to the text without regard to case,
// or -1.
int FindCarCode(const char* text);
int FindCarName(const char* text);

}  // namespace qov
