#include "tests/car/car_figures.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <utility>

#include "car/car_definition.h"
#include "car/tyre_tables.h"
#include "core/fixed.h"
#include "tests/car/test_ground.h"
#include "world/physics_world.h"
#include "world/track_world.h"
#include "world/world.h"

namespace qov::testing {

namespace {

constexpr float G = 9.81f;
constexpr float PI_F = 3.14159265f;
constexpr float KMH100 = 100.0f / 3.6f;
constexpr float RPM = 60.0f / (2 * PI_F);
// The circle: centre and radius (m), on a pad wide enough for it.
constexpr float CIRCLE_R = 50.0f;
constexpr float CIRCLE_X = 0.0f, CIRCLE_Y = 150.0f;

uint16_t Pedal(float p) { return static_cast<uint16_t>(std::clamp(p, 0.0f, 1.0f) * 65535.0f + 0.5f); }

// Steering for a wheel angle (rad, positive to the left).
void SteerAngle(Car& car, float angle) {
  const float lock = car.setup ? car.setup->steerLock * PI_F / 180.0f : 0.5f;
  const float steer = std::clamp(angle / lock, -1.0f, 1.0f);
  car.controls[CTL_STEER] = static_cast<uint16_t>(std::clamp(32768.0f - steer * 32767.0f, 0.0f, 65535.0f));
}

FloatVector Forward(const Car& car) { return {car.orientation.m[0][1], car.orientation.m[1][1], car.orientation.m[2][1]}; }
float X(const Car& car) { return static_cast<float>(car.position.x) / 65536.0f; }
float Y(const Car& car) { return static_cast<float>(car.position.y) / 65536.0f; }

// The angle (rad) between where the car points and where it goes.
float SlipAngle(const Car& car) {
  if (car.speed < 1.0f) return 0.0f;
  const FloatVector f = Forward(car);
  return std::atan2(f.x * car.velocity.y - f.y * car.velocity.x, f.x * car.velocity.x + f.y * car.velocity.y);
}

// Keeps the car on the line x = 0 heading +y, as a driver looks ahead.
void KeepStraight(Car& car) {
  const FloatVector f = Forward(car);
  const float look = std::max(10.0f, car.speed);
  // Heading error and offset, both to the left positive; the turn wanted
  // (1/m) and a counter to a yaw beyond it.
  const float heading = std::atan2(-f.x, f.y);
  const float wanted = 2.0f * (X(car) - heading * look) / (look * look);
  const float yaw = car.angularVelocity.z, v = std::max(car.speed, 5.0f);
  SteerAngle(car, std::atan(car.wheelbase * (wanted - 1.5f * (yaw - v * wanted) / v)));
}

// How far over its grip the most loaded of the tyres slips (1: at its
// peak).
float Over(const Car& car) {
  float over = 0;
  for (const Wheel& w : car.wheels) {
    if (w.groundContact && w.peakSlip > 0.0f) over = std::max(over, w.combinedSlip / w.peakSlip);
  }
  return over;
}

// How much faster the driven tyres turn than the car goes, as a share of
// its speed (3 m/s at least).
float DrivenSlip(const Car& car) {
  float sum = 0;
  for (const Wheel& w : car.wheels) {
    if (w.driven) sum += w.spinSpeed * car.tyreSpecs[w.axle ? 1 : 0].radius;
  }
  const float surface = sum / static_cast<float>(std::max(1, car.drivenWheelCount));
  return (surface - car.speed) / std::max(car.speed, 3.0f);
}

float TreadC(const Car& car, const Wheel& w) {
  const TyreSpec& spec = car.tyreSpecs[w.axle ? 1 : 0];
  double sum = 0;
  int n = 0;
  for (const TreadSegment& s : w.segments) {
    for (const TreadZone& z : s.zones) {
      sum += z.treadEnergy / (z.thickness * spec.zoneArea * 2000.0 * 910.0);
      ++n;
    }
  }
  return static_cast<float>(sum / n - 273.15);
}

// Least squares slope of y on x.
float Slope(const std::vector<std::pair<float, float>>& xy) {
  double sx = 0, sy = 0, sxx = 0, sxy = 0;
  for (const auto& [x, y] : xy) {
    sx += x;
    sy += y;
    sxx += x * x;
    sxy += x * y;
  }
  const double n = static_cast<double>(xy.size());
  const double d = n * sxx - sx * sx;
  return xy.size() >= 2 && d > 0 ? static_cast<float>((n * sxy - sx * sy) / d) : 0.0f;
}

struct Start {
  float to100 = 0, launchRpm = 0, clutchSlip = 0, bogRpm = 0, wheelspin = 0;
};

// From rest to 100 km/h. With `holdRpm` 0 the driver simply floors it in
// first gear; otherwise the car stands on the grid, its clutch held open
// until the green light while the driver holds the engine at `holdRpm`.
Start StandingStart(Car& car, float holdRpm) {
  Start s;
  const float hold = holdRpm / RPM;
  if (hold > 0 && CurrentWorld) {
    CurrentWorld->startLightState = 0;
    float throttle = 0;
    for (int t = 0; t < 300; ++t) {
      throttle = std::clamp(throttle + 0.00002f * (hold - car.engine.speed), 0.0f, 1.0f);
      car.controls[CTL_THROTTLE] = Pedal(throttle + 0.01f * (hold - car.engine.speed));
      KeepStraight(car);
      StepAlone(car);
    }
    CurrentWorld->startLightState = START_LIGHTS_GREEN;
  }
  Launcher driver;
  int t = 0;
  const int firstGear = car.gear;
  float lowest = 0;
  for (; t < 6000 && car.speed < KMH100; ++t) {
    driver.Drive(car);
    StepAlone(car);
    if (DrivenSlip(car) > 0.3f) s.wheelspin += 0.01f;
    const bool rolling = car.speed > 0.5f && car.gear == firstGear;
    if (rolling && (lowest == 0 || car.engine.speed < lowest)) lowest = car.engine.speed;
    if (s.clutchSlip == 0 && car.engine.clutchEngagement > 0.99f && car.engine.speed > 1.0f &&
        std::fabs(car.engine.speed - car.WheelDrivenEngineSpeed(car.gear)) < 0.03f * car.engine.speed) {
      s.clutchSlip = static_cast<float>(t + 1) * 0.01f;
      s.launchRpm = car.engine.speed * RPM;
    }
  }
  if (car.speed >= KMH100) s.to100 = static_cast<float>(t) * 0.01f;
  s.bogRpm = lowest * RPM;
  return s;
}

// The driver on the circle: holds the car on it at a target speed.
struct CircleDriver {
  float integral = 0, speedIntegral = 0;
  // Sets the controls; answers the distance outside the circle (m).
  float Drive(Car& car, float target) {
    const float dx = X(car) - CIRCLE_X, dy = Y(car) - CIRCLE_Y;
    const float r = std::hypot(dx, dy);
    const float e = r - CIRCLE_R;
    // The tangent of a left turn, and how far the car heads out of it
    // (negative: outwards).
    const float tx = -dy / r, ty = dx / r;
    const FloatVector f = Forward(car);
    const float in = std::atan2(tx * f.y - ty * f.x, tx * f.x + ty * f.y);
    // The circle's own steering, more for every metre outside it (and
    // more still while the car stays out), a counter to heading out, and
    // one to a yaw beyond the circle's.
    integral = std::clamp(integral + 0.00004f * e, -0.3f, 0.3f);
    const float yaw = car.angularVelocity.z, v = std::max(car.speed, 5.0f);
    SteerAngle(car, std::atan(car.wheelbase / CIRCLE_R) + integral + 0.015f * e - 0.6f * in -
                        0.08f * car.wheelbase * (yaw - v / CIRCLE_R) / v);
    const float err = target - car.speed;
    speedIntegral = std::clamp(speedIntegral + 0.001f * err, 0.0f, 1.0f);
    car.controls[CTL_THROTTLE] = Pedal(speedIntegral + 0.4f * err);
    car.controls[CTL_BRAKE] = Pedal(err < -1.0f ? std::min(-0.2f * err, 0.5f) : 0.0f);
    return e;
  }
};

}  // namespace

void Launcher::Drive(Car& car) {
  cap = std::clamp(cap + std::clamp(0.3f * (0.12f - DrivenSlip(car)), -0.05f, 0.03f), 0.3f, 1.0f);
  car.controls[CTL_THROTTLE] = Pedal(cap);
  KeepStraight(car);
}

std::unique_ptr<Car> ReadyForTest(const char* code, float x, float y, float heading) {
  auto car = std::make_unique<Car>();
  CarLoadRequest r;
  r.car = code;
  r.setupIndex = 0;
  r.colourIndex = 0;
  r.driverModel = 0;
  if (!CarDefinition::Load(*car, r)) return nullptr;
  car->fuel = car->tankCapacity * 0.5f;
  car->UpdateMassProperties();
  car->SetPosition(FixedOfMetres(x), FixedOfMetres(y), 0);
  car->ResetAtPosition(heading, 1, 0);
  car->engine.Start();
  car->autoClutch = car->autoGears = 1;
  car->gear = car->targetGear = 2;
  return car;
}

void StepAlone(Car& car, int steps) {
  for (int i = 0; i < steps; ++i) {
    car.CollideFixed(0.01f);
    car.Collide(0.01f, 0);
    car.Integrate(0.01f, DEFAULT_GRAVITY);
    ++car.stepCounter;
  }
}

bool CarRoadTest::Straight(CarFigures& f) {
  TrackWorld pad;
  GroundShape shape;
  shape.length = 9000;
  if (!LoadTestGround(pad, shape)) return false;
  auto fresh = [&] {
    auto car = ReadyForTest(code.c_str(), 0, 20, 0);
    if (car) StepAlone(*car, 100);  // settled on its springs, the engine idling
    return car;
  };
  auto car = fresh();
  if (!car) return false;
  f.massKg = car->mass;
  f.frontShare = (car->centreOfMass.y - car->axleY[0]) / (car->axleY[1] - car->axleY[0]);
  const float torqueRpm = car->engine.maxNetTorqueSpeed * RPM;
  const Start plain = StandingStart(*car, 0);
  if (plain.to100 == 0) return false;
  f.pullAway = plain.to100;
  Start best = plain;
  for (float share : {0.5f, 0.75f, 1.0f}) {
    auto other = fresh();
    const Start s = StandingStart(*other, share * torqueRpm);
    if (s.to100 > 0 && s.to100 < best.to100) best = s;
  }
  f.to100 = best.to100;
  f.launchRpm = best.launchRpm;
  f.clutchSlip = best.clutchSlip;
  f.bogRpm = best.bogRpm;
  f.wheelspin = best.wheelspin;
  // The stop from the pull-away's 100 km/h: off the throttle, the clutch
  // pedal down and the brakes held at the tyres' limit.
  const float y0 = Y(*car);
  float brake = 1.0f;
  car->controls[CTL_THROTTLE] = 0;
  car->controls[CTL_CLUTCH] = 65535;
  for (int k = 0; k < 2000 && car->speed > 0.05f; ++k) {
    brake = std::clamp(brake + std::clamp(0.1f * (1.0f - Over(*car)), -0.05f, 0.05f), 0.2f, 1.0f);
    car->controls[CTL_BRAKE] = Pedal(brake);
    KeepStraight(*car);
    StepAlone(*car);
  }
  f.braking = Y(*car) - y0;
  // And away again to the top speed.
  car->controls[CTL_BRAKE] = 0;
  car->controls[CTL_CLUTCH] = 0;
  StepAlone(*car, 50);
  car->gear = car->targetGear = 2;
  Launcher driver;
  float second = 0;
  for (int k = 0; k < 20000 && Y(*car) < shape.length - 200; ++k) {
    driver.Drive(*car);
    StepAlone(*car);
    f.top = std::max(f.top, car->speed * 3.6f);
    if (k % 100 == 99) {
      if (f.top - second < 0.2f && k > 1000) break;
      second = f.top;
    }
  }
  f.revLimited = car->engine.speed > 0.97f * car->engine.revLimit;
  return true;
}

bool CarRoadTest::Circle(CarFigures& f, bool withTyres) {
  TrackWorld pad;
  GroundShape shape;
  shape.length = 300;
  shape.halfWidth = 110;
  if (!LoadTestGround(pad, shape)) return false;
  auto car = ReadyForTest(code.c_str(), CIRCLE_X + CIRCLE_R, CIRCLE_Y, 0);
  if (!car) return false;
  f.idealC = TyreIdealTemperatureTable[std::clamp(car->tyreSpecs[1].compound, 0, TYRE_COMPOUND_COUNT - 1)].idealCelsius;
  StepAlone(*car, 50);
  // Ever faster: the speed the driver aims at rises by 0.1 m/s each
  // second from 8 m/s, until the car runs wide or spins.
  CircleDriver driver;
  std::vector<std::pair<float, float>> samples;  // lateral g, steering beyond the circle's (deg)
  float best = 0, window = 0;
  int inWindow = 0;
  float target = 8.0f;
  f.spun = false;
  for (int t = 0; t < 40000; ++t) {
    if (t > 500) target += 0.001f;
    const float e = driver.Drive(*car, target);
    StepAlone(*car);
    if (std::fabs(SlipAngle(*car)) > 0.25f) {
      f.spun = true;
      break;
    }
    // A metre wide with the wheels turned ever more: the limit of a car
    // that understeers.
    if (e > 1.0f || e < -4.0f) break;
    const float r = std::hypot(X(*car) - CIRCLE_X, Y(*car) - CIRCLE_Y);
    const float ay = car->speed * car->speed / r / G;
    if (t <= 500) continue;
    window += ay;
    if (++inWindow == 100) {
      best = std::max(best, window / 100.0f);
      window = 0;
      inWindow = 0;
    }
    if (t % 10 == 0) samples.push_back({ay, (car->steerAngle - std::atan(car->wheelbase / r)) * 180.0f / PI_F});
  }
  f.lateralG = best;
  std::vector<std::pair<float, float>> linear, limit;
  for (const auto& s : samples) {
    if (s.first >= 0.2f && s.first <= 0.6f) linear.push_back(s);
    if (s.first >= 0.7f * best) limit.push_back(s);
  }
  f.understeer = Slope(linear);
  f.limitUndersteer = Slope(limit);
  if (!withTyres || best <= 0) return true;
  // A minute at 90 % of the limit, after 20 s of getting there.
  auto hot = ReadyForTest(code.c_str(), CIRCLE_X + CIRCLE_R, CIRCLE_Y, 0);
  if (!hot) return false;
  StepAlone(*hot, 50);
  CircleDriver second;
  const float v90 = std::sqrt(0.9f * best * G * CIRCLE_R);
  float aim = 8.0f;
  for (int t = 0; t < 8000; ++t) {
    aim = std::min(v90, aim + 0.01f);
    second.Drive(*hot, aim);
    StepAlone(*hot);
  }
  float sum = 0;
  for (const Wheel& w : hot->wheels) sum += TreadC(*hot, w);
  f.tyreC = sum / static_cast<float>(std::max<size_t>(1, hot->wheels.size()));
  return true;
}

// clang-format off
const FigureBand FIGURE_BANDS[] = {
  {"VZA", {7.8f, 9.5f}, {190, 210}, {38, 45}, {0.85f, 1.00f}, {0.60f, 0.63f}, true, false,
   "1.6-litre 16-valve front-drive hatches of about 90 kW and 1,000-1,100 kg, road tests"},
  {"VQA", {7.8f, 9.5f}, {205, 225}, {38, 45}, {0.85f, 1.00f}, {0.48f, 0.55f}, true, false,
   "2.0-litre four-cylinder rear-drive coupes of 105-120 kW and 1,200-1,300 kg"},
  {"VQN", {6.0f, 7.5f}, {225, 245}, {37, 44}, {0.88f, 1.02f}, {0.48f, 0.58f}, true, false,
   "2.0-litre turbocharged four-wheel-drive coupes of 150-170 kW and 1,300-1,400 kg"},
  {"JN7", {6.3f, 7.5f}, {240, 260}, {35, 42}, {0.90f, 1.08f}, {0.50f, 0.56f}, true, false,
   "3.0-litre V6 rear-drive sports coupes of 160-180 kW and about 1,400 kg"},
  {"WYL", {6.5f, 7.8f}, {235, 255}, {35, 42}, {0.88f, 1.05f}, {0.48f, 0.56f}, true, false,
   "2.3-litre turbocharged five-cylinder rear-drive saloons of about 180 kW and 1,450 kg"},
  {"ZK2", {7.3f, 9.0f}, {190, 210}, {37, 44}, {0.88f, 1.00f}, {0.50f, 0.57f}, true, false,
   "1.8-litre light roadsters of about 100 kW and 900-1,000 kg"},
  {"ZK9", {5.8f, 7.0f}, {230, 250}, {36, 43}, {0.88f, 1.02f}, {0.50f, 0.57f}, true, false,
   "2.0-litre turbocharged roadsters of 160-180 kW and about 1,000 kg"},
  {"YHN", {9.3f, 11.5f}, {190, 205}, {38, 46}, {0.82f, 0.98f}, {0.58f, 0.63f}, true, false,
   "2.0-litre front-drive family estates of about 100 kW and 1,400 kg"},
  {"QW3", {14.0f, 19.0f}, {140, 155}, {38, 46}, {0.78f, 0.96f}, {0.48f, 0.58f}, true, false,
   "0.8-litre three-cylinder city cars of 30-35 kW and 700-800 kg"},
  {"JEP", {3.0f, 3.8f}, {275, 310}, {25, 31}, {1.45f, 1.90f}, {0.37f, 0.45f}, false, true,
   "open sports prototypes of about 400 kW and 1,000 kg with wings, on slicks"},
  {"HJ2", {4.2f, 5.0f}, {270, 295}, {28, 34}, {1.25f, 1.50f}, {0.40f, 0.45f}, false, true,
   "mid-engined flat-six sports cars of about 250 kW and 1,450 kg on track slicks"},
  {"WQS", {3.8f, 4.8f}, {210, 235}, {26, 32}, {1.35f, 1.60f}, {0.38f, 0.45f}, false, true,
   "junior 2.0-litre single-seaters without wings, about 115 kW and 560 kg"},
  {"VZU", {5.8f, 7.0f}, {230, 250}, {33, 38}, {1.00f, 1.20f}, {0.58f, 0.64f}, false, false,
   "2.0-litre front-drive touring car racers of about 150 kW and 1,100 kg on treaded race tyres"},
  {"QWU", {6.0f, 7.5f}, {200, 220}, {33, 38}, {0.95f, 1.15f}, {0.50f, 0.58f}, false, false,
   "1.3-litre club racers of about 100 kW and 760 kg on treaded race tyres"},
  {"WQ6", {2.6f, 3.6f}, {290, 330}, {20, 28}, {1.90f, 2.60f}, {0.35f, 0.46f}, false, true,
   "3.0-litre V10 single-seaters of about 600 kW and 600 kg, in medium downforce trim"},
  {"WYU", {3.5f, 4.4f}, {280, 310}, {26, 32}, {1.30f, 1.55f}, {0.50f, 0.56f}, false, true,
   "turbocharged four-wheel-drive GT racers of about 380 kW and 1,350 kg"},
  {"VQU", {3.8f, 4.8f}, {265, 290}, {26, 32}, {1.30f, 1.55f}, {0.48f, 0.55f}, false, true,
   "turbocharged front-engined rear-drive GT racers of 300-340 kW and about 1,250 kg"},
  {"HJU", {3.4f, 4.2f}, {290, 320}, {26, 32}, {1.30f, 1.60f}, {0.38f, 0.45f}, false, true,
   "turbocharged mid-engined GT racers of about 420 kW and 1,350 kg"},
};
// clang-format on

const FigureBand* BandOf(const std::string& code) {
  for (const FigureBand& b : FIGURE_BANDS) {
    if (code == b.code) return &b;
  }
  return nullptr;
}

std::vector<std::string> OutsideBand(const FigureBand& b, const CarFigures& f) {
  std::vector<std::string> out;
  auto check = [&](const char* what, float value, const float band[2]) {
    if (value >= band[0] && value <= band[1]) return;
    char line[160];
    snprintf(line, sizeof line, "%s %.2f outside %.2f..%.2f", what, value, band[0], band[1]);
    out.push_back(line);
  };
  check("0-100 km/h (s)", f.to100, b.to100);
  check("top speed (km/h)", f.top, b.top);
  check("100-0 km/h (m)", f.braking, b.braking);
  check("lateral g on 50 m", f.lateralG, b.lateralG);
  check("front weight share", f.frontShare, b.frontShare);
  if (f.revLimited) out.push_back("held by its rev limit at the top, not by its drag");
  if (f.spun) out.push_back("spins at its cornering limit");
  if (b.road) {
    const float gradient[2] = {1.0f, 4.0f};
    check("understeer gradient (deg/g)", f.understeer, gradient);
  }
  if (f.limitUndersteer <= 0.0f) out.push_back("steers less at its limit: it oversteers");
  if (b.slicks) {
    const float working[2] = {f.idealC - 18.0f, f.idealC + 18.0f};
    check("tread after a minute of cornering (C)", f.tyreC, working);
  }
  return out;
}

}  // namespace qov::testing
