// The car models and the vehicle object families (their loaded models are
// graphics/vehicle_models.h). A car's index in CarCodes
// is its model number everywhere: car masks, profile records, packets.
#pragma once

namespace qov {

constexpr int CAR_MODEL_COUNT = 18;
constexpr int CAR_FAMILY_COUNT = 11;

extern const char* const CarCodes[CAR_MODEL_COUNT];
extern const char* const CarNames[CAR_MODEL_COUNT];
// Each names the object file data\veh\<code>.vob.
extern const char* const CarFamilyCodes[CAR_FAMILY_COUNT];
// The code of the helmet skins ("HEL_DEFAULT.jpg").
extern const char* const HELMET_CODE;

// Index 0..17 of the code or display name, compared without regard to
// case; -1 when absent.
int FindCarCode(const char* text);
int FindCarName(const char* text);

}  // namespace qov
