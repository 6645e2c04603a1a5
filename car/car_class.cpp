/*
 * Holds the constant rows that give each car class its character and each tyre compound its grip,
 * with two lookups that accept any integer. Row position is the key: a class or compound number is
 * the index itself, so reordering rows changes what existing numbers select. The class rows are
 * filled by position, so their values must follow the field order of the struct. The grip values
 * also enter the wheel sum of the game-state check, so computers in one race need identical
 * tables.
 */
#include "car/car_class.h"

#include <algorithm>

namespace qov {

// The engine scales (speed, friction, inertia, torque, width, turbo) and
// the clamps are the class's character: a formula 1 engine revs higher
// with less friction, the karts have one cylinder and no reverse.
const CarClass CarClassTable[CAR_CLASS_COUNT] = {
    {"bike", 0.15f, 1, 0, 1, 3, 8, 0, 1, 1, 6, 100, 2000, 1.6f, 1.417e-10f, 6e-07f, 0.143f, 0.55f, 0.2f, 2, 1, 104.71f},
    {"touring car", 0.15f, 4, 0, 1, 3, 8, 0, 0, 1, 12, 1000, 12000, 1.6f, 1.417e-10f, 8e-07f, 0.143f, 0.55f, 0.6f, 2, 1,
     104.71f},
    {"saloon", 0.15f, 4, 0, 1, 3, 7, 0, 0, 1, 4, 1000, 2000, 1.6f, 1.417e-10f, 8e-07f, 0.143f, 0.55f, 0.4f, 2, 1,
     104.71f},
    {"buggy", 0.15f, 4, 0, 1, 3, 8, 0, 0, 1, 4, 400, 2000, 1.6f, 1.417e-10f, 8e-07f, 0.143f, 0.55f, 0.4f, 2, 1, 104.71f},
    {"formula 1", 0.1f, 1, 0, 1, 3, 8, 0, 0, 1, 12, 2000, 3000, 2.225f, 1.209e-10f, 4e-07f, 0.19f, 0.55f, 0.6f, 10, 1.1f,
     0},
    {"GT", 0.15f, 4, 0, 1, 3, 8, 0, 0, 1, 12, 1000, 8000, 2.225f, 1.209e-10f, 4e-07f, 0.19f, 0.55f, 0.6f, 6, 1.1f, 0},
    {"hire kart", 0, 1, 1, 0, 3, 3, 0, 1, 1, 1, 50, 250, 1.6f, 1.417e-10f, 8e-07f, 0.1f, 0.55f, 0.2f, 2, 1, 104.71f},
    {"100cc kart", 0, 1, 1, 0, 3, 3, 1, 1, 1, 1, 50, 100, 1.6f, 1.667e-10f, 5e-07f, 0.16f, 0.9f, 0.2f, 2, 1, 0},
    {"125cc kart", 0, 1, 1, 1, 3, 8, 1, 1, 1, 1, 50, 125, 1.6f, 1.667e-10f, 5e-07f, 0.16f, 0.9f, 0.2f, 2, 1, 0},
    {"250cc kart", 0, 1, 1, 1, 3, 8, 1, 1, 1, 2, 50, 250, 1.6f, 1.667e-10f, 5e-07f, 0.16f, 0.9f, 0.2f, 2, 1, 0},
    {"fsae df", 0.15f, 1, 0, 1, 3, 8, 0, 1, 1, 4, 400, 2000, 1.6f, 1.417e-10f, 6e-07f, 0.143f, 0.55f, 0.2f, 2, 1, 104.71f},
    {"fsae", 0.15f, 1, 0, 1, 3, 8, 0, 1, 1, 4, 400, 2000, 1.6f, 1.417e-10f, 6e-07f, 0.143f, 0.55f, 0.2f, 2, 1, 104.71f},
};

// Slicks grip best on tarmac (kinds 0, 1, 12, 14-16) and worst on loose
// ground (2-5, 8, 11); the knobbly tyre the other way round. Column 13 is
// no surface object at all.
const float TyreCompoundTable[TYRE_COMPOUND_COUNT][SURFACE_KIND_COUNT] = {
    {1.4f, 1.36f, 0.6f, 0.5f, 0.55f, 0.55f, 1.24f, 1.24f, 0.6f, 1.24f, 1.24f, 0.6f, 1.4f, 0.1f, 1.4f, 1.4f, 1.4f},
    {1.36f, 1.32f, 0.6f, 0.5f, 0.55f, 0.55f, 1.2f, 1.2f, 0.6f, 1.2f, 1.2f, 0.6f, 1.36f, 0.1f, 1.36f, 1.36f, 1.36f},
    {1.32f, 1.28f, 0.6f, 0.5f, 0.55f, 0.55f, 1.16f, 1.16f, 0.6f, 1.16f, 1.16f, 0.6f, 1.32f, 0.1f, 1.32f, 1.32f, 1.32f},
    {1.28f, 1.24f, 0.6f, 0.5f, 0.55f, 0.55f, 1.12f, 1.12f, 0.6f, 1.12f, 1.12f, 0.6f, 1.28f, 0.1f, 1.28f, 1.28f, 1.28f},
    {1.15f, 1.1f, 0.7f, 0.6f, 0.65f, 0.65f, 1.05f, 1.05f, 0.7f, 1.05f, 1.05f, 0.7f, 1.15f, 0.1f, 1.15f, 1.15f, 1.15f},
    {1.05f, 1.0f, 0.7f, 0.6f, 0.65f, 0.65f, 0.95f, 0.95f, 0.7f, 0.95f, 0.95f, 0.7f, 1.05f, 0.1f, 1.05f, 1.05f, 1.05f},
    {1.05f, 1.0f, 0.85f, 0.75f, 0.8f, 0.8f, 0.95f, 0.95f, 0.85f, 0.95f, 0.95f, 0.85f, 1.05f, 0.1f, 1.05f, 1.05f, 1.05f},
    {0.9f, 0.9f, 0.95f, 0.85f, 0.9f, 0.9f, 0.8f, 0.8f, 0.95f, 0.8f, 0.8f, 0.95f, 0.9f, 0.1f, 0.9f, 0.9f, 0.9f},
};

// Index n names row n of the grip table, so both must change together. A name left out at the end
// would compile and leave a null pointer.
const char* const TyreCompoundNames[TYRE_COMPOUND_COUNT] = {"SLICK_R1",   "SLICK_R2",    "SLICK_R3", "SLICK_R4",
                                                            "ROAD_SUPER", "ROAD_NORMAL", "HYBRID",   "KNOBBLY"};

// Below the range gives the first row, above it the last: -1 selects the bike, 12 or 200 the fsae
// row. The reference is to static data, so callers may keep it.
const CarClass& GetCarClass(int carClass) { return CarClassTable[std::clamp(carClass, 0, CAR_CLASS_COUNT - 1)]; }

float CompoundGrip(int compound, int surfaceKind) {
  // Not clamped like the compound: a kind too high would land on the last column, which grips like
  // tarmac.
  if (surfaceKind < 0 || surfaceKind >= SURFACE_KIND_COUNT) surfaceKind = SURFACE_KIND_NONE;
  // Compound 9 on kind 2 reads row 7 and gives 0.95; compound -1 reads row 0 and gives 0.6.
  return TyreCompoundTable[std::clamp(compound, 0, TYRE_COMPOUND_COUNT - 1)][surfaceKind];
}

}  // namespace qov
