/*
 * Holds the fixed tables of car codes, car names and family codes, and finds the index of a text
 * in the first two. Both lookups share one linear search.
 */
#include "core/car_tables.h"

#include <strings.h>

#include <cstring>

namespace qov {

// Codes and names are matched by position: entry 5 is ZK2 in both tables. A new car must take the
// same place in each.
const char* const CarCodes[CAR_MODEL_COUNT] = {"VZA", "VQA", "VQN", "JN7", "WYL", "ZK2", "ZK9", "YHN", "QW3",
                                               "JEP", "HJ2", "WQS", "VZU", "QWU", "WQ6", "WYU", "VQU", "HJU"};
const char* const CarNames[CAR_MODEL_COUNT] = {
    "TOVIN GTI", "QUARN GT",  "QUARN GT TURBO", "PELLIX GT",     "DURVO TURBO",    "ZK2",
    "ZK9",       "SOLVEK",    "HOBRIN 800",     "JE",            "GORLAN",         "FORMULA QUARN",
    "TOVIN GTR", "HOBRIN GTR", "FORMULA TREVAN", "DURVO GTR",    "QUARN GTR",      "GORLAN GTR"};
const char* const CarFamilyCodes[CAR_FAMILY_COUNT] = {"VZ", "VQ", "JN", "WY", "ZK", "YH", "QW", "JE", "HJ", "WQ", "Y3"};
const char* const HELMET_CODE = "HEL";

namespace {
// Null is answered before the loop because strcasecmp needs two valid strings.
int FindInTable(const char* const* table, int count, const char* text) {
  if (!text) return -1;
  for (int i = 0; i < count; ++i) {
    if (strcasecmp(table[i], text) == 0) return i;
  }
  return -1;
}
}  // namespace

int FindCarCode(const char* text) { return FindInTable(CarCodes, CAR_MODEL_COUNT, text); }

int FindCarName(const char* text) { return FindInTable(CarNames, CAR_MODEL_COUNT, text); }

}  // namespace qov
