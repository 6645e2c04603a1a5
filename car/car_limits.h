// The physical range of every measure that a car definition, an engine
// block and a built-in set-up carry: the one place the readers take them
// from. Each range covers every real car of its kind with room to spare;
// a value outside it (or one that is not a number) is not a car and the
// file that holds it is refused, so that nothing the simulation cannot
// work reaches the car step or the car sound.
//
// Places are in car axes (m): x to the right, y forward, z up, from an
// origin the file chooses within the car.
#pragma once
#include <string>

namespace qov {

// Inclusive on both ends; a NaN lies in no range.
struct PhysicalRange {
  float low, high;
  constexpr bool Holds(float v) const { return v >= low && v <= high; }
};

namespace car_limits {

// ---- Places: every point of the file, part points included ----
// The widest road vehicles are 2.55 m across and the longest cars under
// 6.5 m long, no car stands 4 m tall; the box leaves room for an origin
// anywhere inside the car. A point within it also mirrors (x to -x) and
// subtracts from any other in 16.16 without overflow.
constexpr PhysicalRange POINT_X{-2.5f, 2.5f};
constexpr PhysicalRange POINT_Y{-7.0f, 7.0f};
constexpr PhysicalRange POINT_Z{-2.0f, 4.0f};
// The front wheels' centre ahead of their pivots (m).
constexpr PhysicalRange FRONT_POINT{-1.0f, 1.0f};

// ---- Body and mass model ----
// Body panel mass (kg/m2): 0.8 mm steel is 6.3, a 5 mm plate 39.
constexpr PhysicalRange PANEL_MASS{0.0f, 50.0f};
// Ballast (kg): racing series add up to about 100.
constexpr PhysicalRange BALLAST_MASS{0.0f, 1000.0f};
// Fuel tank (litres): a kart's holds 8, the largest cars' about 150.
constexpr PhysicalRange TANK_CAPACITY{1.0f, 500.0f};
// The four steering wheel values that drawing uses: angles within a turn
// either way and lengths within the car.
constexpr PhysicalRange STEERING_WHEEL_VALUE{-7.0f, 7.0f};
// A part record's strength, which the set-up application replaces with its
// links' (at most sqrt(40) x 0.01).
constexpr PhysicalRange PART_STRENGTH{0.0f, 10.0f};
// The three stored shift times (s), which the class's replace.
constexpr PhysicalRange SHIFT_TIME{0.0f, 5.0f};
// The traction limiter's constants: the slip share it allows at speed and
// the speed (m/s) below which it allows more.
constexpr PhysicalRange TRACTION_SLIP{0.0f, 5.0f};
constexpr PhysicalRange TRACTION_SPEED{0.0f, 100.0f};
// The reverse gear's ratio: real gearboxes have 2.5 to 4.5.
constexpr PhysicalRange REVERSE_RATIO{-10.0f, 10.0f};

// ---- Tyres and suspension (one record per axle) ----
// Tyres: a kart's front is 0.1 m wide, the widest racing slick 0.45 m; a
// tractor's rear tyre is under a metre in radius.
constexpr PhysicalRange TYRE_WIDTH{0.05f, 1.0f};
constexpr PhysicalRange TYRE_ASPECT_RATIO{0.1f, 1.5f};
constexpr float LARGEST_TYRE_RADIUS = 1.0f;  // m
// Rims: a 5 inch kart rim has a radius of 0.064 m, a 24 inch one 0.305 m;
// widths run from 3 to 14 inches. The rim's heat is held in its volume,
// so a rim of next to none has no temperature.
constexpr PhysicalRange RIM_RADIUS{0.04f, 0.6f};
constexpr PhysicalRange RIM_WIDTH{0.03f, 0.6f};
// Wheel travel to the bump stop, measured from the pivot like the ride
// height (m): the tyre's radius and a metre of suspension.
constexpr PhysicalRange TRAVEL{0.0f, 2.0f};
// Upright, kingpin and base camber angles (rad): real ones lie within 15
// degrees.
constexpr PhysicalRange UPRIGHT_ANGLE{-0.8f, 0.8f};
constexpr PhysicalRange KINGPIN_ANGLE{-0.8f, 0.8f};
constexpr PhysicalRange BASE_CAMBER{-0.5f, 0.5f};
// The hub from its pivot (m): the tyre's forces turn the pivot through it.
constexpr PhysicalRange HUB_OFFSET{-1.0f, 1.0f};
// The axle's track (m): a kart's 1 m, the widest cars' 1.8 m; 0 for a bike.
constexpr PhysicalRange TRACK{0.0f, 3.0f};
// Arms and the wishbone upright (m).
constexpr PhysicalRange ARM_LENGTH{0.0f, 1.5f};
constexpr PhysicalRange HUB_HEIGHT{0.0f, 1.0f};
// The record's two unused floats: carried, never read.
constexpr PhysicalRange UNUSED_TYRE_VALUE{-1000.0f, 1000.0f};

// ---- Aerodynamics ----
// Air density x coefficient x area / 2 (kg/m): 10 would be 16 m2 of body
// or wing, several times any car's. Drag never pushes the car.
constexpr PhysicalRange LIFT_AREA{-10.0f, 10.0f};
constexpr PhysicalRange DRAG_AREA{0.0f, 10.0f};

// ---- Engine block ----
// Capacity (cm3): a 50 cc kart to a 16 litre truck engine; the class's
// limits then hold it to its own span.
constexpr PhysicalRange ENGINE_CAPACITY{10.0f, 20000.0f};
// Boost above the atmosphere (bar): qualifying engines of the 1980s ran 5;
// the class's limits hold it to 0..3.
constexpr PhysicalRange ENGINE_BOOST{0.0f, 5.0f};
// The curve factors scale the class's typical engine, which has them at 1:
// a real engine lies within a fraction and a few times of it (the rev limit
// and peak speed factors give 1000 to 25000 rpm for real cylinder sizes).
constexpr PhysicalRange ENGINE_TORQUE_FACTOR{0.1f, 4.0f};
constexpr PhysicalRange ENGINE_WIDTH_FACTOR{0.1f, 10.0f};
constexpr PhysicalRange ENGINE_REV_LIMIT_FACTOR{0.2f, 2.5f};
constexpr PhysicalRange ENGINE_PEAK_SPEED_FACTOR{0.1f, 2.5f};
constexpr PhysicalRange ENGINE_INERTIA_FACTOR{0.1f, 10.0f};

// ---- Engine sound (what each value means: sound/car_sound_inputs.h) ----
// Levels: 1 is the full engine voice, 4 as loud as the mixer takes.
constexpr PhysicalRange SOUND_LEVEL{0.0f, 4.0f};
constexpr PhysicalRange SOUND_PULSE_SCALE{0.0f, 2.0f};
// Divides the pulse load: none would make every pulse infinite.
constexpr PhysicalRange SOUND_PULSE_DIVISOR{0.001f, 1.0f};
// A one-pole filter's coefficient.
constexpr PhysicalRange SOUND_NOISE_SMOOTHING{0.0f, 1.0f};
// The exhaust resonators: within these the chain of springs and masses
// stays stable at 44100 Hz at every engine speed (stiffness / mass stays
// under 1e8 /s2, and the chain needs under 6.5e8 at 3000 rad/s).
constexpr PhysicalRange SOUND_RESONATOR_STIFFNESS{10.0f, 1000.0f};
constexpr PhysicalRange SOUND_RESONATOR_MASS{1e-5f, 1e-3f};
constexpr PhysicalRange SOUND_RESONATOR_DAMPING{0.0f, 1.0f};
constexpr PhysicalRange SOUND_OUTPUT_SCALE{0.0f, 10.0f};
// The two values the sound carries but does not use.
constexpr PhysicalRange SOUND_SPARE_VALUE{-10.0f, 10.0f};
// A pulse shape's points: times within the 18 ms the shape is sampled
// over (and a little beyond), values within full scale, slopes that keep
// a segment near it.
constexpr PhysicalRange SOUND_POINT_TIME{0.0f, 0.1f};
constexpr PhysicalRange SOUND_POINT_VALUE{-1.0f, 1.0f};
constexpr PhysicalRange SOUND_POINT_SLOPE{-1000.0f, 1000.0f};
// A sampled shape may swing past full scale between its points, not far.
constexpr int SOUND_SAMPLE_LIMIT = 2 * 32767;

// ---- Built-in set-ups (the set-up's own byte ranges are its validation's) ----
// Brake torque per wheel (N m): a heavy car's front brake gives about 4000.
constexpr PhysicalRange BRAKE_TORQUE{0.0f, 20000.0f};
// Ride height reduction (m): the wheel pivot's rest height, within a tyre
// radius and a metre of suspension.
constexpr PhysicalRange RIDE_HEIGHT{-1.0f, 2.0f};
// Springs and anti-roll bars (N/m): road cars 15 000, racing cars up to
// about 500 000 at the wheel.
constexpr PhysicalRange SPRING_RATE{0.0f, 2e6f};
constexpr PhysicalRange ANTI_ROLL{0.0f, 2e6f};
// Dampers (N s/m): 1000 to 20 000.
constexpr PhysicalRange DAMPING{0.0f, 2e5f};
// The set-up's unused sixth axle float, written as 0.
constexpr PhysicalRange SETUP_SPARE{0.0f, 1000.0f};
// Tyre pressure above the atmosphere (kPa): a kart's 60, a truck's 900.
constexpr PhysicalRange TYRE_PRESSURE{20.0f, 1000.0f};

}  // namespace car_limits

// A reader's checks of the values it takes: the first that fails is kept
// as the text of the reader's message ("rim radius 7.5e-42 is outside
// 0.04..0.6"); later ones add nothing.
class LimitCheck {
 public:
  // `fault` (may be null) receives the text of the first failure.
  explicit LimitCheck(std::string* fault) : fault_(fault) {}
  // False when `v` is not a number or lies outside `range`.
  bool Holds(float v, const PhysicalRange& range, const char* what);
  // Always false: a failure that is not a range's.
  bool Fail(const char* what);
  bool Ok() const { return ok_; }

 private:
  std::string* fault_;
  bool ok_ = true;
};

}  // namespace qov
