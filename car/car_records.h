// The small records a car is made of besides its engine, wheels and tyres:
// its control words, body damage impacts, aerodynamic elements, the part
// and link records of its definition, its body options and light groups.
#pragma once
#include <cstdint>

#include "core/fixed.h"
#include "graphics/colours.h"
#include "world/float_vector.h"

namespace qov {

class DataFile;
struct Material;
class MeshGroup;
struct ModelColourEntry;

// The 17 control words a car reads each step.
enum CarControlIndex {
  CTL_STEER = 0,         // 0x8000 straight ahead; below steers left
  CTL_THROTTLE = 1,      // 0..65535
  CTL_BRAKE = 2,         // 0..65535
  CTL_SHIFT_UP = 3,      // non-zero while held
  CTL_SHIFT_DOWN = 4,    // non-zero while held
  CTL_IGNITION = 5,      // command: toggles the engine
  CTL_RESET = 6,         // asks for the car to be put back on the track
  CTL_LIGHTS = 7,        // command: toggles head and tail lights
  CTL_AUTO_GEARS = 8,    // command: toggles automatic gears
  CTL_HORN = 9,          // 0 silent, 1..5 horn sound
  CTL_FLASH = 10,        // non-zero while the headlights flash
  CTL_CLUTCH = 11,       // 65535 pedal fully down (clutch open)
  CTL_HANDBRAKE = 12,    // 0..65535
  CTL_INDICATORS = 13,   // command: 1 off, 2 left, 3 right, 4 hazard
  CTL_GEAR = 14,         // 255 no gear lever; else the gear position the lever selects
  CTL_LOOK = 15,         // 4, 5 left 45 and 90 degrees; 6, 7 right; else ahead
  CTL_PIT_LIMITER = 16,  // command: toggles the pit speed limiter
  CAR_CONTROL_COUNT = 17
};

constexpr uint16_t STEER_CENTRE = 0x8000;
constexpr uint16_t NO_GEAR_LEVER = 255;

struct CarControls {
  uint16_t values[CAR_CONTROL_COUNT] = {};

  // Zero but the steering at its centre and no gear lever.
  void Clear();
  uint16_t& operator[](int i) { return values[i]; }
  uint16_t operator[](int i) const { return values[i]; }
};

// One hit on the body (4 bytes, also sent in packet 57).
struct DamageImpact {
  uint8_t point = 0;       // index of the body contact point hit
  uint8_t strength = 0;    // 0..255, 255 the largest deformation
  uint16_t direction = 0;  // five bits per axis: 11-15 x, 6-10 y, 1-5 z; bit 0 clear

  // Packs a direction in body axes: each component's five bits are the top
  // bits of round(component x 30720) as a signed 16-bit value.
  static uint16_t PackDirection(const FloatVector& d);
  // Each five-bit field as the top of a signed 16-bit value, / 30720.
  static FloatVector UnpackDirection(uint16_t packed);
  void Write(uint8_t out[4]) const;
  void Read(const uint8_t in[4]);
};

constexpr int MAX_DAMAGE_IMPACTS = 16;

constexpr int32_t AERO_ACTIVE = 0x01;
constexpr int32_t AERO_TO_FRONT_WHEELS = 0x02;
constexpr int32_t AERO_TO_REAR_WHEELS = 0x04;
constexpr int AERO_ELEMENTS = 4;

// One aerodynamic element: the rear (0) and front (1) wings, an element
// between the axles (2) and the body (3). Coefficients include the air
// density.
struct AeroElement {
  int32_t flags = 0;          // AERO_ACTIVE; bit 1 or 2: its vertical force goes to the wheels
  float liftArea = 0;         // lift factor before the wing angle
  float dragArea = 0;         // drag factor before the wing angle
  float offAxisDrag = 0;      // drag coefficient when the air does not come from ahead
  float lift = 0;             // lift coefficient in use
  float onAxisDrag = 0;       // drag coefficient in use, air from straight ahead
  FloatVector position;       // m, body axes
  FloatVector force;          // N, world axes, this step
  FloatVector verticalPart;   // N, world axes: the share handed to the wheels
};

// A part point of the car definition (20 bytes in memory): the frame's
// corners, the suspension mounts, the parts that can break off.
struct CarPartRecord {
  FixedVector position;  // 16.16, car axes
  float strength = 0;    // raised to the strongest link that holds the part
  uint16_t kind = 0;     // 1 lower arm pivot, 2 upper arm pivot, 3 strut top; others the body's
  uint8_t flags = 0;     // bit 0: held by a link that can break
  uint8_t state = 0;     // cleared when a set-up is applied
};

// The special anchors a link can join a part to, as 16-bit codes above
// 0xFFF9: -1 .. -6.
constexpr int LINK_ANCHOR_LOWEST = -6;

// A frame link of the car definition between two part points (equal
// indices join a point to its mirror image) or a point and an anchor.
struct CarLinkRecord {
  int16_t parts[2] = {0, 0};
  float massPerMetre = 0;  // kg/m, 0.5..40; its square root x 0.01 is the link's strength
  int32_t flags = 0;       // bit 0: the link can break
  float scaledStrength = 0;
  int32_t state = 0;
};

// A body option of the definition (16 bytes): the set-up's body
// configuration byte picks one.
struct CarBodyOption {
  char name[13] = {};  // 12 characters, terminated here
  int32_t value = 0;
};
constexpr int MAX_BODY_OPTIONS = 17;  // the set-up byte's range 0..16

// Light groups: brake, head, tail, left and right indicators, rear and front
// fog, reverse, then the glows of brake, indicators and reverse.
enum CarLightGroupIndex {
  LIGHT_BRAKE = 0,
  LIGHT_HEAD = 1,
  LIGHT_TAIL = 2,
  LIGHT_LEFT = 3,
  LIGHT_RIGHT = 4,
  LIGHT_REAR_FOG = 5,
  LIGHT_FRONT_FOG = 6,
  LIGHT_REVERSE = 7,
  LIGHT_BRAKE_GLOW = 8,
  LIGHT_LEFT_GLOW = 9,
  LIGHT_RIGHT_GLOW = 10,
  LIGHT_REVERSE_GLOW = 11,
  CAR_LIGHT_GROUPS = 12
};
// Light group colours a definition gives: groups 0..7.
constexpr int DEFINED_LIGHT_COLOURS = 8;

struct CarLightGroup {
  uint8_t on = 0;
  uint8_t kind = 0;         // 0 lamp group, 2 glow group
  uint8_t ownMaterial = 0;  // the group made its own material from the lamp's texture
  uint8_t side = 0;         // 0 every part; 1, 2 the two indicator sides
  Colour offValue;          // the parts' colour while off
  Colour onValue;           // while on (from the car definition)
  ModelColourEntry* parts[4] = {};  // the model's lamp entries matched by name
  Material* material = nullptr;
  MeshGroup* meshGroup = nullptr;
};

// Reads an n-character name field of a file (a code, an engine or
// animation name) into n + 1 bytes, terminated, with every character that
// a file name cannot hold and every control character removed: the names
// become parts of file paths.
void ReadNameField(DataFile& file, char* out, int n);
// The same for a name already in memory (at most n characters).
void CleanNameField(char* out, const char* in, int n);

}  // namespace qov
