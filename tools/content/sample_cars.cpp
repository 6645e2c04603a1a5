#include "tools/content/sample_cars.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "car/car.h"
#include "car/car_class.h"
#include "core/car_tables.h"
#include "core/rounding.h"
#include "tools/content/vehicle_models.h"

namespace qov::content {

namespace {

constexpr float PI = 3.14159265f;
constexpr float INCH = 0.0254f;

enum EnginePlace { FRONT_ACROSS, FRONT_ALONG, MID, REAR };

struct Tyre {
  float width, aspect, rimInches, rimWidth;  // m, ratio, inches of rim diameter, m
};

// One car: what a designer of the real thing would choose, so that it
// drives like a real car of its mass, power and class (the road test of
// tests/car/car_figures.h measures it against comparable real cars). The
// weight on its axles (a front-drive car carries 60-63 % on the front:
// its gearbox, radiator and battery, for which the mass model has no part
// of its own, sit as ballast just ahead of the axle); a road car's
// understeer (a stiffer anti-roll bar at the front than at the rear, the
// rear tyres at a higher pressure or wider); gearing whose top gear reaches
// the speed the drag allows short of the rev limit; brakes that lock
// neither axle first; a race car's slicks of a compound that hard
// cornering heats to near its working temperature. Axle pairs are
// {rear, front}.
struct Design {
  int carClass, drive;
  const char* engineName;
  float capacity;
  int cylinders, layout;
  bool turbo;
  float boost, torqueFactor, peakSpeedFactor, revLimitFactor;
  int forwardGears;
  float ratios[6];
  float finalDrive, reverse;
  Tyre tyres[2];
  int suspension[2];
  float track[2];     // m
  float linkMass;     // kg per metre of frame
  float panelMass;    // kg/m2 of body panel
  float tank;         // litres
  float springs[2];   // N/m
  float bump[2], rebound[2];  // N s/m
  float antiRoll[2];  // N/m
  float brake;        // N m per wheel
  int balance;        // percent front
  int compound;
  int camber[2];      // set-up bytes, 45 = 0
  int pressure[2];    // kPa
  int steerLock;      // degrees
  float bodyDrag, bodyLift, offAxisDrag;  // drag and lift areas with the air density, m2 kg/m3
  float wingLift[2], wingDrag[2];         // rear, front
  int wingAngle[2];                        // set-up bytes
  int seats;          // 1 single-seater, 2, 4
  EnginePlace place;
  int diff[2];        // set-up differential types
  bool openRoof;
  float kerbMass;     // kg with the driver: the springs' static load
  float engineAhead = -0.05f;  // m of a front engine's centre ahead of the front axle
  float ballast = 0, ballastAhead = 0;  // kg, and m of its centre ahead of the front axle
};

// clang-format off
const Design DESIGNS[CAR_MODEL_COUNT] = {
  // VZA TOVIN GTI: a light front-drive hatch, 1.6 litres.
  {2, 2, "T16A", 1598, 4, 0, false, 0.0f, 0.863f, 0.46f, 0.768f, 5, {3.42f, 2.415f, 1.705f, 1.204f, 0.85f, 0.85f}, 4.28f, -3.30f,
   {{0.185f, 0.55f, 15, 0.165f}, {0.185f, 0.55f, 15, 0.165f}}, {1, 2}, {1.42f, 1.45f}, 15.0f, 7.0f, 50,
   {24000, 28000}, {1800, 2200}, {3000, 3600}, {4000, 20000}, 950, 66, 5, {45, 43}, {230, 200}, 34,
   0.39f, 0.05f, 0.9f, {0, 0}, {0, 0}, {0, 0}, 4, FRONT_ACROSS, {0, 0}, false, 1049, 0.15f, 170, 0.15f},
  // VQA QUARN GT: a rear-drive coupe, 2.0 litres.
  {2, 1, "Q20A", 1998, 4, 0, false, 0.0f, 0.872f, 0.52f, 0.792f, 5, {3.35f, 2.385f, 1.697f, 1.208f, 0.86f, 0.86f}, 4.06f, -3.25f,
   {{0.225f, 0.50f, 16, 0.190f}, {0.205f, 0.55f, 16, 0.178f}}, {1, 2}, {1.48f, 1.50f}, 28.0f, 7.0f, 60,
   {30000, 32000}, {2000, 2300}, {3400, 3800}, {0, 40000}, 1150, 58, 5, {43, 42}, {250, 190}, 33,
   0.38f, 0.04f, 0.9f, {0, 0}, {0, 0}, {0, 0}, 4, FRONT_ALONG, {3, 0}, false, 1221, -0.05f, 0, 0},
  // VQN QUARN GT TURBO: the same coupe with a turbocharged engine and four-wheel drive.
  {2, 3, "Q20T", 1998, 4, 0, true, 0.7f, 0.866f, 0.30f, 0.69f, 5, {3.2f, 2.248f, 1.58f, 1.11f, 0.78f, 0.78f}, 3.51f, -3.25f,
   {{0.235f, 0.40f, 17, 0.203f}, {0.215f, 0.45f, 17, 0.190f}}, {1, 2}, {1.48f, 1.50f}, 34.0f, 7.0f, 65,
   {34000, 36000}, {2300, 2500}, {3800, 4200}, {5000, 45000}, 1300, 56, 5, {42, 41}, {270, 180}, 33,
   0.40f, 0.03f, 0.9f, {0, 0}, {0, 0}, {0, 0}, 4, FRONT_ALONG, {2, 2}, false, 1322, -0.05f, 0, 0},
  // JN7 PELLIX GT: a sports coupe with a three-litre V6.
  {1, 1, "P30V", 2996, 6, 2, false, 0.0f, 0.92f, 0.48f, 0.766f, 6, {3.6f, 2.638f, 1.932f, 1.416f, 1.037f, 0.76f}, 3.89f, -3.40f,
   {{0.245f, 0.45f, 18, 0.216f}, {0.225f, 0.50f, 17, 0.203f}}, {4, 4}, {1.52f, 1.52f}, 34.0f, 7.0f, 70,
   {38000, 40000}, {2500, 2800}, {4200, 4600}, {4000, 60000}, 1500, 55, 4, {38, 37}, {260, 200}, 32,
   0.36f, 0.02f, 0.9f, {0, 0}, {0, 0}, {0, 0}, 2, FRONT_ALONG, {3, 0}, false, 1385, -0.05f, 0, 0},
  // WYL DURVO TURBO: a turbocharged five-cylinder saloon, rear drive.
  {1, 1, "D23T", 2300, 5, 0, true, 0.6f, 0.883f, 0.30f, 0.698f, 5, {3.55f, 2.446f, 1.685f, 1.161f, 0.8f, 0.8f}, 3.49f, -3.40f,
   {{0.235f, 0.50f, 16, 0.203f}, {0.215f, 0.55f, 16, 0.178f}}, {1, 2}, {1.50f, 1.52f}, 35.0f, 7.0f, 70,
   {36000, 38000}, {2400, 2600}, {4000, 4400}, {0, 50000}, 1450, 58, 4, {44, 43}, {260, 190}, 33,
   0.42f, 0.06f, 1.0f, {0, 0}, {0, 0}, {0, 0}, 4, FRONT_ALONG, {3, 0}, false, 1440, -0.05f, 0, 0},
  // ZK2: a light open roadster, 1.8 litres.
  {2, 1, "Z18A", 1796, 4, 0, false, 0.0f, 0.835f, 0.50f, 0.792f, 5, {3.25f, 2.31f, 1.642f, 1.168f, 0.83f, 0.83f}, 4.37f, -3.30f,
   {{0.195f, 0.55f, 15, 0.178f}, {0.195f, 0.55f, 15, 0.178f}}, {4, 4}, {1.44f, 1.44f}, 20.0f, 5.0f, 40,
   {26000, 28000}, {1800, 2000}, {3000, 3400}, {0, 35000}, 850, 60, 5, {42, 41}, {220, 180}, 34,
   0.40f, 0.08f, 0.9f, {0, 0}, {0, 0}, {0, 0}, 2, FRONT_ALONG, {3, 0}, true, 896, -0.35f, 0, 0},
  // ZK9: the roadster with a turbocharged two litres.
  {2, 1, "Z20T", 1998, 4, 0, true, 0.8f, 0.859f, 0.34f, 0.708f, 5, {3.1f, 2.15f, 1.49f, 1.04f, 0.72f, 0.72f}, 3.57f, -3.30f,
   {{0.225f, 0.45f, 16, 0.203f}, {0.205f, 0.45f, 16, 0.190f}}, {4, 4}, {1.46f, 1.44f}, 22.0f, 5.0f, 45,
   {32000, 30000}, {2000, 2000}, {3400, 3400}, {0, 40000}, 900, 60, 5, {41, 40}, {230, 190}, 34,
   0.41f, 0.06f, 0.9f, {0, 0}, {0, 0}, {0, 0}, 2, FRONT_ALONG, {3, 0}, true, 949, -0.35f, 0, 0},
  // YHN SOLVEK: a front-drive estate, 2.0 litres.
  {2, 2, "S20A", 1998, 4, 0, false, 0.0f, 0.843f, 0.42f, 0.734f, 5, {3.45f, 2.379f, 1.64f, 1.131f, 0.78f, 0.78f}, 4.53f, -3.30f,
   {{0.205f, 0.55f, 16, 0.178f}, {0.205f, 0.55f, 16, 0.178f}}, {1, 2}, {1.50f, 1.52f}, 26.0f, 7.0f, 62,
   {30000, 32000}, {2000, 2400}, {3400, 3800}, {5000, 22000}, 1300, 66, 5, {45, 44}, {240, 200}, 33,
   0.42f, 0.06f, 1.0f, {0, 0}, {0, 0}, {0, 0}, 4, FRONT_ACROSS, {0, 0}, false, 1420, 0.15f, 200, 0.15f},
  // QW3 HOBRIN 800: a small three-cylinder car.
  {3, 1, "H08C", 796, 3, 0, false, 0.0f, 0.68f, 0.32f, 0.6f, 5, {3.64f, 2.523f, 1.749f, 1.212f, 0.84f, 0.84f}, 4.74f, -3.50f,
   {{0.155f, 0.65f, 13, 0.127f}, {0.145f, 0.70f, 13, 0.114f}}, {1, 2}, {1.30f, 1.32f}, 18.0f, 6.0f, 35,
   {18000, 20000}, {1400, 1600}, {2400, 2700}, {0, 20000}, 600, 60, 5, {45, 45}, {220, 160}, 36,
   0.36f, 0.05f, 0.9f, {0, 0}, {0, 0}, {0, 0}, 4, FRONT_ALONG, {0, 0}, false, 748, 0.1f, 0, 0},
  // JEP JE: an open prototype with wings and a four-litre V8.
  {5, 1, "J40V", 3996, 8, 2, false, 0.0f, 0.92f, 0.44f, 0.7f, 6, {2.8f, 2.279f, 1.855f, 1.51f, 1.229f, 1.0f}, 3.26f, -3.00f,
   {{0.310f, 0.30f, 18, 0.305f}, {0.250f, 0.35f, 18, 0.254f}}, {4, 4}, {1.60f, 1.62f}, 14.0f, 3.5f, 90,
   {110000, 100000}, {5000, 5000}, {8000, 8000}, {40000, 50000}, 1700, 40, 1, {30, 25}, {120, 120}, 26,
   0.3f, 0.0f, 1.2f, {-4.5f, -2.8f}, {1.0f, 0.6f}, {10, 6}, 1, MID, {3, 0}, false, 991, -0.05f, 0, 0},
  // HJ2 GORLAN: a mid-engined coupe with a flat six.
  {5, 1, "G36F", 3600, 6, 1, false, 0.0f, 0.82f, 0.34f, 0.625f, 6, {3.82f, 2.822f, 2.084f, 1.54f, 1.137f, 0.84f}, 3.46f, -3.30f,
   {{0.285f, 0.35f, 19, 0.279f}, {0.235f, 0.40f, 19, 0.216f}}, {4, 4}, {1.58f, 1.56f}, 30.0f, 6.0f, 80,
   {48000, 44000}, {2800, 2600}, {4800, 4400}, {20000, 26000}, 1900, 44, 1, {38, 37}, {140, 140}, 32,
   0.38f, 0.0f, 1.0f, {0, 0}, {0, 0}, {0, 0}, 2, MID, {3, 0}, false, 1411, -0.05f, 0, 0},
  // WQS FORMULA QUARN: a junior single-seater without downforce.
  {11, 1, "F20A", 1998, 4, 0, false, 0.0f, 0.9f, 0.54f, 0.768f, 5, {2.92f, 2.234f, 1.709f, 1.307f, 1.0f, 1.0f}, 3.3f, -3.00f,
   {{0.250f, 0.65f, 13, 0.254f}, {0.200f, 0.80f, 13, 0.203f}}, {4, 4}, {1.40f, 1.36f}, 8.0f, 3.0f, 40,
   {60000, 55000}, {3000, 3000}, {5000, 5000}, {20000, 25000}, 850, 42, 0, {35, 30}, {120, 120}, 24,
   0.36f, 0.02f, 0.9f, {0, 0}, {0, 0}, {0, 0}, 1, MID, {3, 0}, false, 546, -0.05f, 0, 0},
  // VZU TOVIN GTR: the hatch prepared for touring car racing.
  {1, 2, "T20R", 1998, 4, 0, false, 0.0f, 1.05f, 0.62f, 0.85f, 6, {2.9f, 2.295f, 1.816f, 1.437f, 1.137f, 0.9f}, 3.57f, -3.00f,
   {{0.225f, 0.40f, 17, 0.229f}, {0.225f, 0.40f, 17, 0.229f}}, {4, 4}, {1.50f, 1.52f}, 21.0f, 5.0f, 60,
   {70000, 80000}, {3500, 4000}, {6000, 7000}, {25000, 40000}, 1200, 68, 4, {35, 30}, {170, 170}, 30,
   0.38f, 0.0f, 0.9f, {0, 0}, {0, 0}, {0, 0}, 1, FRONT_ACROSS, {3, 3}, false, 1100, 0.15f, 140, 0.15f},
  // QWU HOBRIN GTR: the small car as a club racer.
  {1, 1, "H13R", 1300, 4, 0, false, 0.0f, 0.918f, 0.62f, 0.859f, 5, {3.0f, 2.28f, 1.732f, 1.316f, 1.0f, 1.0f}, 3.61f, -3.20f,
   {{0.175f, 0.55f, 13, 0.178f}, {0.175f, 0.55f, 13, 0.178f}}, {4, 4}, {1.32f, 1.34f}, 20.0f, 4.0f, 40,
   {40000, 60000}, {2600, 2800}, {4400, 4800}, {0, 80000}, 750, 70, 4, {38, 35}, {200, 160}, 32,
   0.36f, 0.02f, 0.9f, {0, 0}, {0, 0}, {0, 0}, 1, FRONT_ALONG, {3, 0}, false, 747, -0.05f, 0, 0},
  // WQ6 FORMULA TREVAN: a three-litre V10 single-seater with wings.
  {4, 1, "T30V", 2998, 10, 2, false, 0.0f, 1.18f, 0.72f, 1.00f, 6, {2.5f, 2.129f, 1.813f, 1.544f, 1.315f, 1.12f}, 4.75f, -3.00f,
   {{0.380f, 0.43f, 13, 0.343f}, {0.270f, 0.60f, 13, 0.305f}}, {4, 4}, {1.40f, 1.46f}, 5.0f, 2.5f, 120,
   {150000, 140000}, {8000, 7000}, {12000, 11000}, {60000, 70000}, 1300, 38, 0, {30, 27}, {110, 110}, 18,
   0.3f, 0.0f, 1.1f, {-3.0f, -2.2f}, {1.0f, 0.6f}, {14, 10}, 1, MID, {3, 0}, false, 566, -0.05f, 0, 0},
  // WYU DURVO GTR: the saloon as a four-wheel-drive GT racer.
  {5, 3, "D23R", 2300, 5, 0, true, 1.0f, 0.86f, 0.26f, 0.615f, 6, {3.7f, 2.72f, 2.0f, 1.47f, 1.08f, 0.85f}, 3.33f, -3.20f,
   {{0.265f, 0.40f, 17, 0.254f}, {0.265f, 0.40f, 17, 0.254f}}, {4, 4}, {1.54f, 1.56f}, 34.0f, 5.0f, 90,
   {80000, 85000}, {4000, 4200}, {6500, 7000}, {30000, 40000}, 1850, 60, 1, {35, 32}, {120, 120}, 30,
   0.5f, -0.6f, 1.0f, {0, 0}, {0, 0}, {0, 0}, 1, FRONT_ALONG, {3, 3}, false, 1315, -0.05f, 0, 0},
  // VQU QUARN GTR: the coupe as a rear-drive GT racer.
  {5, 1, "Q20R", 1998, 4, 0, true, 1.0f, 0.80f, 0.34f, 0.659f, 6, {3.9f, 2.82f, 2.05f, 1.48f, 1.1f, 0.85f}, 3.64f, -3.20f,
   {{0.255f, 0.40f, 17, 0.254f}, {0.255f, 0.40f, 17, 0.254f}}, {4, 4}, {1.54f, 1.56f}, 34.0f, 5.0f, 90,
   {80000, 80000}, {4000, 4000}, {6500, 6500}, {20000, 60000}, 1750, 60, 1, {35, 32}, {120, 120}, 30,
   0.5f, -0.6f, 1.0f, {0, 0}, {0, 0}, {0, 0}, 1, FRONT_ALONG, {3, 0}, false, 1220, -0.05f, 0, 0},
  // HJU GORLAN GTR: the mid-engined coupe as a turbocharged GT racer.
  {5, 1, "G36T", 3600, 6, 1, true, 0.5f, 0.81f, 0.36f, 0.643f, 6, {3.3f, 2.504f, 1.9f, 1.442f, 1.094f, 0.834f}, 3.2f, -3.20f,
   {{0.305f, 0.30f, 19, 0.305f}, {0.265f, 0.35f, 19, 0.254f}}, {4, 4}, {1.60f, 1.58f}, 26.0f, 5.0f, 100,
   {90000, 80000}, {4500, 4000}, {7000, 6500}, {30000, 40000}, 1950, 46, 1, {35, 32}, {120, 120}, 30,
   0.5f, -0.6f, 1.0f, {0, 0}, {0, 0}, {0, 0}, 1, MID, {3, 0}, false, 1301, -0.05f, 0, 0},
};
// clang-format on

const VehicleBody& BodyOf(int index) {
  for (int i = 0; i < VEHICLE_BODY_COUNT; ++i) {
    if (strncmp(VEHICLE_BODIES[i].family, CarCodes[index], 2) == 0) return VEHICLE_BODIES[i];
  }
  return VEHICLE_BODIES[0];
}

float TyreRadius(const Tyre& t) { return t.aspect * t.width + t.rimInches * INCH * 0.5f; }

uint16_t RatioCode(float ratio) {
  return static_cast<uint16_t>(std::clamp(Rounded((ratio - 0.5f) * 65535.0f / 7.0f), 0, 0xFFFE));
}

FixedVector At(float x, float y, float z) { return {Rounded(x * 65536.0f), Rounded(y * 65536.0f), Rounded(z * 65536.0f)}; }

Colour Lamp(int r, int g, int b) { return Colour{static_cast<uint8_t>(r), static_cast<uint8_t>(g), static_cast<uint8_t>(b), 0}; }

// Half the upright of a wishbone axle, and how far the pivot sits inboard
// of the tyre's centre plane.
constexpr float HUB_HEIGHT = 0.12f;
constexpr float HUB_OFFSET = 0.04f;
// How far a loaded tyre squashes (m), and the travel (m) left to the bump
// stop beyond the springs' static compression.
constexpr float TYRE_SQUASH = 0.01f;
constexpr float ROAD_TRAVEL = 0.10f;
constexpr float RACE_TRAVEL = 0.06f;

// How far the car's weight compresses an axle's springs, tyre included:
// the ride height sits this far below the wheel centre, so that the car
// stands at its designed height.
float StaticSag(const Design& d, int axle) {
  return d.kerbMass * 9.81f * 0.25f / d.springs[axle] + TYRE_SQUASH;
}

// The frame: sills, upper rails, pillars and cross members, each with its
// mirror image; then the suspension mounts of each axle.
void AddFrame(CarDefinitionData& c, const Design& d, const VehicleBody& b) {
  float x = b.width * 0.5f - 0.15f, xh = b.width * 0.5f - 0.22f;
  float yf = b.length * 0.5f - 0.30f, yr = -b.length * 0.5f + 0.30f;
  float high = std::max(b.beltHeight, 0.5f);
  const FixedVector frame[4] = {At(x, yf, 0.25f), At(x, yr, 0.25f), At(xh, b.wheelbase * 0.5f - 0.1f, high),
                                At(xh, -b.wheelbase * 0.5f + 0.1f, high)};
  for (const FixedVector& p : frame) {
    CarPartRecord r;
    r.position = p;
    c.parts.push_back(r);
  }
  const int16_t links[8][2] = {{0, 1}, {2, 3}, {0, 2}, {1, 3}, {0, 0}, {1, 1}, {2, 2}, {3, 3}};
  // The engine bay's subframe and bulkhead carry more metal: links 2, 4 and
  // 6 at the front, 3, 5 and 7 at the rear.
  bool front = d.place == FRONT_ACROSS || d.place == FRONT_ALONG;
  for (size_t k = 0; k < 8; ++k) {
    const auto& l = links[k];
    CarLinkRecord r;
    r.parts[0] = l[0];
    r.parts[1] = l[1];
    bool heavy = k >= 2 && (k % 2 == 0) == front;
    r.massPerMetre = std::min(40.0f, d.linkMass * (heavy ? 2.0f : 1.0f));
    r.flags = 0;
    c.links.push_back(r);
  }
  for (int axle = 0; axle < 2; ++axle) {
    float y = (axle ? 0.5f : -0.5f) * b.wheelbase;
    float r = TyreRadius(d.tyres[axle]);
    float hub = d.track[axle] * 0.5f - HUB_OFFSET;  // the pivot's x
    auto mount = [&](uint16_t kind, float px, float pz) {
      CarPartRecord p;
      p.position = At(px, y, pz);
      p.kind = kind;
      c.parts.push_back(p);
    };
    if (d.suspension[axle] == SUSPENSION_WISHBONE) {
      // Arms level with the car standing: the lower one longer than the upper.
      mount(1, hub - 0.38f, r - TYRE_SQUASH - HUB_HEIGHT);
      mount(2, hub - 0.30f, r - TYRE_SQUASH + HUB_HEIGHT);
    } else if (d.suspension[axle] == SUSPENSION_STRUT_SLIDER) {
      // A strut leaning in at the top.
      mount(1, hub, r - 0.12f);
      mount(3, hub - 0.08f, r + 0.45f);
    }
  }
}

void AddTyres(CarDefinitionData& c, const Design& d) {
  for (int axle = 0; axle < 2; ++axle) {
    const Tyre& t = d.tyres[axle];
    TyreRecord& r = c.tyres[axle];
    r = TyreRecord{};
    r.width = t.width;
    r.aspectRatio = t.aspect;
    r.rimRadius = t.rimInches * INCH * 0.5f;
    r.rimWidth = t.rimWidth;
    r.suspensionType = d.suspension[axle];
    // The bump stop above where the pivot sits with the car standing.
    r.travel = TyreRadius(t) - TYRE_SQUASH + (d.suspension[axle] == SUSPENSION_WISHBONE ? RACE_TRAVEL : ROAD_TRAVEL);
    // A little caster on the strut and slider axles, a kingpin leaning in.
    r.uprightAngle = d.suspension[axle] == SUSPENSION_WISHBONE ? 0.0f : (axle ? 5.0f : 0.0f) * PI / 180.0f;
    r.kingpin = (axle ? 10.0f : 0.0f) * PI / 180.0f;
    r.baseCamber = 0;
    r.hubOffset = HUB_OFFSET;
    r.trackOffset = d.track[axle];
    r.lowerArmLength = 0.38f;
    r.upperArmLength = 0.30f;
    r.hubHeight = HUB_HEIGHT;
  }
}

CarSetup BaseSetup(const Design& d, bool race) {
  CarSetup s;
  s.brakeTorque = d.brake;
  s.rearWing = static_cast<uint8_t>(d.wingAngle[0]);
  s.frontWing = static_cast<uint8_t>(d.wingAngle[1]);
  s.steerLock = static_cast<uint8_t>(d.steerLock);
  s.parallelSteer = 30;
  s.brakeBalance = static_cast<uint8_t>(d.balance);
  s.centreDiffType = d.drive == 3 ? 1 : 0;
  s.centreViscous = 6;
  s.torqueSplit = d.drive == 3 ? 40 : 50;
  s.finalDrive = RatioCode(d.finalDrive);
  for (int i = 0; i < 6; ++i) s.gears[i] = RatioCode(d.ratios[std::min(i, d.forwardGears - 1)]);
  for (int axle = 0; axle < 2; ++axle) {
    AxleSetup& a = s.axles[axle];
    a.rideHeight = TyreRadius(d.tyres[axle]) - StaticSag(d, axle);
    a.springRate = d.springs[axle];
    a.bumpDamping = d.bump[axle];
    a.reboundDamping = d.rebound[axle];
    a.antiRoll = d.antiRoll[axle];
    a.toe = 9;
    a.caster = axle ? 45 : 0;
    a.compound = static_cast<uint8_t>(d.compound);
    a.camber[0] = a.camber[1] = static_cast<uint8_t>(d.camber[axle]);
    a.diffType = static_cast<uint8_t>(d.diff[axle]);
    a.viscousStep = 6;
    a.driveLock = 40;
    a.coastLock = 20;
    a.pressure[0] = a.pressure[1] = static_cast<uint16_t>(d.pressure[axle]);
  }
  if (race) {
    // Lower, stiffer and more camber for the track.
    for (AxleSetup& a : s.axles) {
      a.rideHeight -= 0.015f;
      a.springRate *= 1.25f;
      a.antiRoll *= 1.3f;
      a.camber[0] = a.camber[1] = static_cast<uint8_t>(std::max(0, a.camber[0] - 8));
      a.pressure[0] = a.pressure[1] = static_cast<uint16_t>(a.pressure[0] - 10);
    }
    s.brakeBalance = static_cast<uint8_t>(d.balance - 2);
    if (d.wingAngle[0]) s.rearWing = static_cast<uint8_t>(d.wingAngle[0] + 4);
  }
  return s;
}

void AddColours(CarDefinitionData& c, int index) {
  for (const CarColours& colours : SampleCarColours(index)) c.colourSets.push_back(colours);
}

// A five-spoke wheel: one spoke of the rim model, copied about the axle,
// and a dished rim outline.
void AddRim(CarDefinitionData& c, const Design& d) {
  ModelNode& m = c.rimModel;
  m.Clear();
  snprintf(m.name, sizeof m.name, "rim");
  m.lodCount = 1;
  m.groupCount = 1;
  m.groupValues = {0};
  m.textures.assign(1, ModelTexture());
  snprintf(m.textures[0].name, sizeof m.textures[0].name, "trim");
  m.materials.assign(1, ModelMaterial());
  snprintf(m.materials[0].name, sizeof m.materials[0].name, "trim");
  m.materials[0].width = m.materials[0].height = 64;
  m.mappings.assign(1, TextureMapping());
  snprintf(m.mappings[0].name, sizeof m.mappings[0].name, "trim");
  m.colours.rows = 1;
  m.colours.columns = 1;
  m.colours.entries.assign(1, ModelColourEntry());
  m.colours.entries[0].colour = {130, 130, 135, 0};
  memcpy(m.colours.entries[0].name, "M2spoke", 7);
  float rim = d.tyres[1].rimInches * INCH * 0.5f - 0.01f;
  const float ys[4][2] = {{0.0f, 0.03f}, {0.0f, rim}, {0.02f, rim}, {0.02f, 0.03f}};
  for (const auto& p : ys) {
    ModelPoint point;
    point.position = At(0.02f, (p[0] - 0.01f), p[1]);
    m.points.push_back(point);
  }
  const uint16_t faces[2][3] = {{0, 1, 2}, {0, 2, 3}};
  for (const auto& f : faces) {
    ModelTriangle t;
    for (int k = 0; k < 3; ++k) t.points[k] = f[k];
    m.triangles.push_back(t);
  }
  c.spokeCount = 5;
  RimOutlineData& o = c.rimOutline;
  // In the outline's own units: points 2 and 3 are the rim's edges at
  // height 4, the rest the dish towards the hub.
  o.points = {{-0.6f, 0.8f}, {0.6f, 0.8f}, {-1.0f, 4.0f}, {1.0f, 4.0f}, {-0.2f, 1.2f}};
  o.colours.rows = 1;
  o.colours.columns = 2;
  o.colours.entries.assign(2, ModelColourEntry());
  o.colours.entries[0].colour = {120, 120, 125, 0};
  memcpy(o.colours.entries[0].name, "M1rim", 5);
  o.colours.entries[1].colour = {150, 150, 155, 0};
  memcpy(o.colours.entries[1].name, "M2spoke", 7);
  o.edges = {{{2, 0}, {1, 1}}, {{0, 4}, {1, 1}}, {{4, 1}, {1, 1}}, {{1, 3}, {1, 1}}};
}

}  // namespace

std::vector<CarColours> SampleCarColours(int index) {
  std::vector<CarColours> sets;
  static const struct {
    const char* name;
    uint8_t rgb[3];
  } paints[4] = {{"RED", {150, 20, 20}}, {"BLUE", {20, 40, 140}}, {"SILVER", {140, 140, 140}}, {"GREEN", {20, 110, 40}}};
  for (int k = 0; k < 3; ++k) {
    const auto& p = paints[(index + k) % 4];
    CarColours colours;
    snprintf(colours.name, sizeof colours.name, "%s", p.name);
    for (int i = 0; i < 8; ++i) {
      // Body, lower panels, roof, trim; then the rim and spokes.
      int shade = i == 1 ? 60 : i == 3 || i == 7 ? 20 : i >= 4 ? 130 : 100;
      colours.colours[i] = {static_cast<uint8_t>(std::clamp(p.rgb[0] * shade / 100, 10, 160)),
                            static_cast<uint8_t>(std::clamp(p.rgb[1] * shade / 100, 10, 160)),
                            static_cast<uint8_t>(std::clamp(p.rgb[2] * shade / 100, 10, 160)), 0};
      if (i >= 4) colours.colours[i] = {130, 130, 135, 0};
    }
    sets.push_back(colours);
  }
  return sets;
}

CarDefinitionData SampleCarDefinition(int index) {
  const Design& d = DESIGNS[index];
  const VehicleBody& b = BodyOf(index);
  CarDefinitionData c;
  c.carClass = d.carClass;
  c.driveLayout = d.drive;
  c.panelMass = d.panelMass;
  c.flags = 0x80000;  // the tank's capacity is given
  if (d.seats >= 2) c.flags |= 0x100;
  if (d.seats >= 4) c.flags |= 0x400;
  if (d.seats >= 4) c.flags |= 0x4;  // a spare wheel
  if (d.place == FRONT_ACROSS) c.flags |= 0x40;
  if (d.wingLift[0] != 0.0f) c.flags |= 0x2000;
  if (d.openRoof) c.flags |= 0x800000;
  float seatX = d.seats == 1 ? 0.0f : 0.36f;
  float seatY = (b.cabinFront + b.cabinRear) * 0.5f - 0.20f;
  float floor = b.groundClearance + 0.08f;
  c.driverSeat = {seatX, seatY, floor};
  c.rearSeat = {0.38f, seatY - 0.85f, floor + 0.05f};
  c.viewPoints = {{seatX, seatY + 0.05f, floor + 0.85f}, {0.0f, b.length * 0.5f - 0.1f, b.noseHeight * 0.8f}};
  float axleF = b.wheelbase * 0.5f, axleR = -b.wheelbase * 0.5f;
  switch (d.place) {
    case FRONT_ACROSS:
    case FRONT_ALONG:
      c.enginePosition = {0.0f, axleF + d.engineAhead, 0.45f};
      break;
    case MID:
      c.enginePosition = {0.0f, axleR + 0.75f, 0.35f};
      break;
    case REAR:
      c.enginePosition = {0.0f, axleR - 0.2f, 0.4f};
      break;
  }
  if (d.ballast > 0.0f) {
    c.ballastPosition = {0.0f, axleF + d.ballastAhead, 0.30f};
    c.ballastMass = d.ballast;
  }
  c.tankPosition = d.place == MID ? FloatVector{0.0f, seatY - 0.45f, 0.30f} : FloatVector{0.0f, axleR + 0.35f, 0.30f};
  c.spareWheelPosition = {0.0f, -b.length * 0.5f + 0.45f, 0.25f};
  c.tankCapacity = d.tank;
  c.engineName = d.engineName;
  c.gearCount = 2 + d.forwardGears;
  c.reverseRatio = d.reverse;
  c.animationSet = d.seats == 1 ? "formula" : "seated";
  c.lightColours[0] = Lamp(255, 40, 30);   // brake
  c.lightColours[1] = Lamp(255, 250, 230); // head
  c.lightColours[2] = Lamp(210, 30, 30);   // tail
  c.lightColours[3] = Lamp(255, 170, 40);  // indicators
  c.lightColours[4] = Lamp(255, 170, 40);
  c.lightColours[5] = Lamp(255, 40, 30);   // fog
  c.lightColours[6] = Lamp(255, 255, 210);
  c.lightColours[7] = Lamp(255, 255, 255); // reverse
  c.carCode = CarCodes[index];
  c.engine = SampleEngine(index);
  c.setups.push_back({"BASE", BaseSetup(d, false)});
  c.setups.push_back({"RACE", BaseSetup(d, true)});
  AddColours(c, index);
  c.bodyOptions.push_back({d.openRoof ? "OPEN ROOF" : "STANDARD", 0});
  if (d.openRoof) c.bodyOptions.push_back({"HARD TOP", 1});
  AddFrame(c, d, b);
  for (int axle = 1; axle >= 0; --axle) {
    float y = axle ? b.wheelbase * 0.5f : -b.wheelbase * 0.5f;
    float x = d.track[axle] * 0.5f - HUB_OFFSET;
    float z = TyreRadius(d.tyres[axle]);
    c.wheels.push_back({-x, y, z});
    c.wheels.push_back({x, y, z});
  }
  AddTyres(c, d);
  AddRim(c, d);
  c.aero[0] = {d.wingLift[0], d.wingDrag[0], d.wingDrag[0] * 1.5f};
  c.aero[1] = {d.wingLift[1], d.wingDrag[1], d.wingDrag[1] * 1.5f};
  c.aero[3] = {d.bodyLift, d.bodyDrag, d.offAxisDrag};
  return c;
}

EngineBlock SampleEngine(int index) {
  const Design& d = DESIGNS[index];
  EngineBlock e;
  e.flags = 0x0C | (d.turbo ? 1 : 0);
  e.capacity = d.capacity;
  e.cylinders = d.cylinders;
  e.layout = d.layout;
  e.maxBoost = d.boost;
  e.torqueFactor = d.torqueFactor;
  e.widthFactor = 1.0f;
  e.revLimitFactor = d.revLimitFactor;
  e.peakSpeedFactor = d.peakSpeedFactor;
  e.inertiaFactor = 1.0f;
  e.soundBase = 0.8f + 0.05f * static_cast<float>(d.cylinders % 5);
  // Four pulse shapes: a firing pulse, its echo, intake and exhaust
  // rasp, shorter for engines of smaller cylinders.
  float scale = std::cbrt(d.capacity / static_cast<float>(d.cylinders) / 500.0f);
  for (int c = 0; c < 4; ++c) {
    float t = (0.0015f + 0.0007f * static_cast<float>(c)) * scale;
    e.curves[c] = {{t * 0.25f, 0.9f - 0.15f * static_cast<float>(c), 200.0f, -150.0f},
                   {t * 0.6f, -0.5f + 0.1f * static_cast<float>(c), -100.0f, 80.0f},
                   {t, 0.3f, 0.0f, 0.0f}};
  }
  for (int i = 0; i < 12; ++i) e.seeds[i] = static_cast<uint16_t>(1237 * (index + 1) + 211 * i);
  e.soundValues[0] = d.turbo ? 0.6f : 0.5f;
  e.soundMix[0] = d.turbo ? 0.4f : 0.5f;
  return e;
}

bool WriteSampleCars(const std::string& dataDir, std::string& error) {
  for (int i = 0; i < CAR_MODEL_COUNT; ++i) {
    CarDefinitionData c = SampleCarDefinition(i);
    std::string path = dataDir + "/veh/" + CarCodes[i] + ".veh";
    if (!WriteCarDefinition(path, c)) {
      error = "cannot write " + path;
      return false;
    }
    path = dataDir + "/eng/" + c.engineName + ".eng";
    if (!WriteEngineFile(path, c.engine)) {
      error = "cannot write " + path;
      return false;
    }
    for (const NamedSetup& s : c.setups) {
      path = dataDir + "/settings/" + CarCodes[i] + "_" + s.name + ".set";
      if (!s.setup.Save(path.c_str())) {
        error = "cannot write " + path;
        return false;
      }
    }
  }
  return true;
}

}  // namespace qov::content
