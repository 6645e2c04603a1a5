// Car definitions: data\veh\<car code>.veh, a data file (magic KWVEHI,
// format 250) whose body gives a car its class, drive, engine, built-in
// set-ups and colour sets, body options, mass places, shift times, light
// colours, car code (which selects its body model), part and link records,
// wheels, tyres, rim model and outline and aerodynamic coefficients.
#pragma once
#include <cstdint>
#include <string>

namespace qov {

class Car;
class DataFile;
class LimitCheck;
struct CarColours;
struct CarSetup;

constexpr const char* CAR_DEFINITION_MAGIC = "KWVEHI";
constexpr int CAR_DEFINITION_VERSION = 250;

// What the caller asks of a car being loaded.
struct CarLoadRequest {
  const char* car = nullptr;         // car code or display name
  uint32_t playerFlags = 0;          // bit 0: the driver sits on the left
  int driverModel = -1;              // -1: no driver
  int setupIndex = -1;               // built-in set-up, or -1 for `setup`
  CarSetup* setup = nullptr;         // the player's own set-up (kept by the caller)
  int colourIndex = -1;              // colour set, or -1 for `colours`
  const CarColours* colours = nullptr;
  uint32_t skinPictureTime = 0;
  const char* skinName = "";
  const char* plateText = "";
  bool headerOnly = false;
  const char* helmetSkin = "DEFAULT";
  uint32_t helmetSkinTime = 0;
};

struct CarDefinition {
  // Finds the car in the car table (0 for an unknown one), opens its
  // definition and reads it. 1 on success; a file that cannot be opened or
  // is refused is named on the message line and in deb.log with what was
  // wrong.
  static int Load(Car& car, const CarLoadRequest& request);
  // Reads a definition body into a freshly made car: all of it, then the
  // body model, the first set-up application and a reset; or only up to
  // the body options. 0 when the body is refused: cut short, a count past
  // its limit, a value outside its physical range (car/car_limits.h), a
  // wheel layout the set-up cannot place; `fault` then says which.
  static int Read(Car& car, DataFile& file, int version, const CarLoadRequest& request,
                  std::string* fault = nullptr);
  // The part points, then the links between them. False when a count
  // breaks its limit, a point lies outside the car or a link names a part
  // that does not exist; `limits` (when given) keeps what was wrong.
  static bool ReadPartRecords(Car& car, DataFile& file, int version, LimitCheck* limits = nullptr);
};

// data\veh\<code>.veh of a car table index.
void CarDefinitionPath(int carIndex, char* path, int size);

}  // namespace qov
