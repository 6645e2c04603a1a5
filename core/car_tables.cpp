#include "core/car_tables.h"

#include <strings.h>

namespace qov {

const char* const CarCodes[CAR_MODEL_COUNT] = {"VZA", "VQA", "VQN", "JN7", "WYL", "ZK2", "ZK9", "YHN", "QW3",
                                               "JEP", "HJ2", "WQS", "VZU", "QWU", "WQ6", "WYU", "VQU", "HJU"};

const char* const CarNames[CAR_MODEL_COUNT] = {
    "TOVIN GTI", "QUARN GT",   "QUARN GT TURBO", "PELLIX GT",      "DURVO TURBO", "ZK2",
    "ZK9",       "SOLVEK",     "HOBRIN 800",     "JE",             "GORLAN",      "FORMULA QUARN",
    "TOVIN GTR", "HOBRIN GTR", "FORMULA TREVAN", "DURVO GTR",      "QUARN GTR",   "GORLAN GTR"};

namespace {

int FindIn(const char* const* table, const char* text) {
  if (!text) return -1;
  for (int i = 0; i < CAR_MODEL_COUNT; i++) {
    if (strcasecmp(table[i], text) == 0) return i;
  }
  return -1;
}

}  // namespace

int FindCarCode(const char* text) { return FindIn(CarCodes, text); }
int FindCarName(const char* text) { return FindIn(CarNames, text); }

}  // namespace qov
