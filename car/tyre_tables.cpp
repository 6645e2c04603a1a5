#include "car/tyre_tables.h"

namespace qov {

const TyreCompoundHeat TyreIdealTemperatureTable[TYRE_COMPOUND_COUNT] = {
    {1.0f, 70.0f, 900.0f, 3.5e-8f},  // slick R1
    {1.0f, 80.0f, 840.0f, 3.0e-8f},  // slick R2
    {1.0f, 90.0f, 780.0f, 2.5e-8f},  // slick R3
    {1.0f, 100.0f, 720.0f, 2.0e-8f}, // slick R4
    {0.6f, 60.0f, 450.0f, 1.5e-8f},  // road super
    {0.5f, 50.0f, 300.0f, 1.0e-8f},  // road normal
    {0.6f, 50.0f, 450.0f, 2.0e-8f},  // hybrid
    {0.5f, 40.0f, 300.0f, 1.0e-8f},  // knobbly
};

}  // namespace qov
