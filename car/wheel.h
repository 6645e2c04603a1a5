// One wheel of a car: its suspension and brake values set by the set-up,
// its tyre state (tread segments, temperatures, wear), its damage, its
// motion and the two contact records the car's contact pass fills: the
// ground contact under the tyre and, for a side wheel, the hub contact at
// the outer face of the wheel. Vectors are car axes, metres, unless said.
#pragma once
#include <cstdint>
#include <cstring>

#include "graphics/transforms.h"
#include "world/contact_trace.h"
#include "world/float_vector.h"

namespace qov {

class Car;
class DataFile;
template <class F>
struct ZoneFrictionLanes;
template <class F>
struct SlidingTreadLanes;
class MeshObject;
class TyreSpec;

// Values kept from one sub-step for the next are reused only for inputs of
// the same bits (a plain comparison takes -0 for +0).
inline bool SameBits(float a, float b) {
  uint32_t x, y;
  memcpy(&x, &a, 4);
  memcpy(&y, &b, 4);
  return x == y;
}

constexpr int TREAD_SEGMENTS = 16;
constexpr int TREAD_ZONES = 3;
constexpr int WHEEL_RECORD_SIZE = 12;  // bytes of a wheel record in the car definition

// Damage-state bytes, by part.
enum WheelPart { PART_STRUT = 0, PART_UPPER_ARM = 1, PART_LOWER_ARM = 2, PART_STEERING = 3 };
enum DamageState { DAMAGE_NONE = 0, DAMAGE_RECEIVED = 1, DAMAGE_BENT = 2, DAMAGE_BROKEN = 3 };

enum SuspensionType {
  SUSPENSION_RIGID = 0,
  SUSPENSION_SLIDER = 1,
  SUSPENSION_STRUT_SLIDER = 2,  // slides along its steering axis
  SUSPENSION_SWING_ARM = 3,     // a swinging arm with a strut
  SUSPENSION_WISHBONE = 4,      // double wishbone
  SUSPENSION_SLIDER_5 = 5,
};

// How far (16.16 m) the car travels before a wheel's last hit is
// forgotten: the tyre step sets a wheel's hit timer to it when the wheel
// hits something hard, and every step of the car lowers it by the
// distance moved. Two metres: the tyre has left the kerb or body it met.
constexpr int32_t WHEEL_HIT_DISTANCE = 2 * 65536;

struct TreadZone {
  float thickness = 0;      // m
  float treadEnergy = 0;    // J
  float surfaceEnergy = 0;  // J: the surface layer
};

struct TreadSegment {
  TreadZone zones[TREAD_ZONES];  // -A side, centre, +A side
  float sidewallEnergy[2] = {0, 0};  // J: -A side, +A side
  float dirt = 0;                    // 0..0.24
};

// A ContactTrace followed by the surface it met, as in a contact point:
// previous step, this step and blended for the sub-step.
struct WheelContact {
  ContactTrace trace;
  FloatVector prevSurfacePoint, surfacePoint, stepSurfacePoint;  // m from the car's position
  float prevGrip = 0, grip = 0, stepGrip = 0;
  FloatVector prevNormal, normal, stepNormal;
};

struct Wheel {
  // Clears the render slot and the definition position, then Reset and
  // ClearWear.
  void Init();
  // Motion, forces, tyre state and contacts to rest; damage stays.
  void Reset();
  // New tyres at their start temperature (the compound's ideal less 20 K,
  // not below ambient), full tread and no dirt.
  void ResetTemperatures(const TyreSpec& tyre, bool drivenElsewhere);
  // The heat held in segment 0 scaled for a car that runs with one segment
  // of 16 times the area, and back (copied into every segment).
  void PackHeld();
  void UnpackHeld();
  // True when a tread zone is worn to the limit (percent of wear the
  // player allows) or the tyre is flat.
  bool NeedsTyres(float limit) const;
  // No damage, not flat, back at its definition position.
  void ClearWear();
  // Three floats: the wheel's position in the car.
  void ReadGeometry(DataFile& file);
  // The wheel's model drawn through the world batch for the current camera
  // (car/wheel_model.cpp): rings of the axle's tyre profile turned about
  // the axle, lit in software. `matrix` is the wheel's orientation in
  // camera axes (its first column the axle, pointing away from the car),
  // `centre` the wheel centre in camera axes (16.16), `offset` a distance
  // (m) along the axle, `tyre` the axle's tyre record; `drawSpokes` draws the
  // spoke model, `deform` lets the tyre flatten on the ground. `car`
  // gives the position its contact point is relative to.
  void BuildModel(const Car& car, const FixedMatrix& matrix, const FixedVector& centre, float offset,
                  const TyreSpec& tyre, int drawSpokes, int deform);
  // The arrow of the wheel's contact force at its centre, one metre for
  // each `scale` newtons, seen through the car's draw transform
  // (car/car_wheels_draw.cpp): the horizontal part red while the tyre
  // slides past its reference slip, else from blue to cyan as it nears it;
  // the vertical part orange while the spring is off its full travel, else
  // red.
  void DrawDebug(const Car& car, float scale) const;
  // The render slot: an eight-sided prism of the tyre's size (the shape
  // the wheel's shadow is cast from).
  void MakeVertexBuffer(const TyreSpec& spec);
  // The pivot, axes and centre offset for the current travel. Every wheel
  // of a car works this at every sub-step, so the rigid and slider kinds
  // (a pivot moved along a fixed axis) are worked here without a call.
  void UpdateGeometry(const TyreSpec& tyre) {
    if (suspensionType == SUSPENSION_RIGID) {
      pivot = {restPosition.x, restPosition.y, restHeight};
    } else if (suspensionType == SUSPENSION_SLIDER || suspensionType == SUSPENSION_STRUT_SLIDER ||
               suspensionType == SUSPENSION_SLIDER_5) {
      pivot = FloatVector{restPosition.x, restPosition.y, restHeight} + suspensionAxis * (travel + strutBend);
    } else {
      UpdateArmGeometry(tyre);
    }
  }
  // The swing arm and the double wishbone.
  void UpdateArmGeometry(const TyreSpec& tyre);
  // The strut gives way: no spring and no damping.
  void BreakSuspension();
  // The rotation by the steer angle about the steering axis: worked again
  // only when either changed (most wheels never steer).
  const Matrix3& SteerRotation();
  // The angle (rad) at which this wheel's axle meets the turn's centre.
  float AckermannAngle(int direction, float radius, float wheelbase);
  // One sub-step of the tyre's contact and forces. `r` is the car's
  // orientation, `pivotPoint` the wheel's steering pivot (world axes from
  // the car's position), `brakeLimit` the torque the brakes can hold (N m).
  // A null `steerTorque` selects the reduced mode of one step of dt;
  // otherwise the front tyres add their pull about the steering axis to it.
  // `axleForce` holds the wheel's share of the aerodynamic downforce on
  // entry and gathers its contact force.
  void StepContact(const TyreSpec& spec, const Matrix3& r, const FloatVector& pivotPoint, float brakeLimit,
                   float* steerTorque, float dt, float invDt, float gravity, const Car& car, FloatVector& axleForce);
  // What one wheel's contact step takes from the driveline.
  struct ContactInput {
    const TyreSpec* spec = nullptr;
    FloatVector pivotPoint;  // m, world axes from the car's position
    float brakeLimit = 0;    // N m
    FloatVector axleForce;   // N: the aerodynamic share on entry, as above
  };
  // StepContact for `count` (at most 4) wheels of one car at once. The
  // wheels do not read each other's state, so each step runs for every
  // wheel before the next; what they add to shared sums (the steering
  // torque, the impulses on the bodies they touch) is added in wheel
  // order at the end, as one wheel after the other would.
  static void StepContacts(Wheel* wheels, int count, ContactInput* in, const Matrix3& r, float* steerTorque, float dt,
                           float invDt, float gravity, const Car& car);
  // True only in the test that compares the four wheels side by side with
  // the one-wheel step: every wheel then takes the one-wheel step.
  static bool oneWheelAtATime;
  // Once a step: heat moves between tread, surface layer, sidewalls, air,
  // rim and the outside air (`airFactor` = sqrt(air speed + 1)); a tread
  // zone past 473.15 K bursts the tyre; the display bytes are refreshed.
  void StepThermal(const TyreSpec& spec, float dt, float airFactor, bool drivenElsewhere);

  // Suspension, brake and tyre values set by the set-up.
  float restHeight = 0;      // m: pivot height of the rigid and slider geometry
  float springRate = 0;      // N/m
  float bumpDamping = 0;     // N s/m
  float reboundDamping = 0;  // N s/m
  float inertia = 0;         // kg m2 about the axle
  float brakeTorque = 0;     // N m limit
  float toe = 0;             // rad, within +-pi/8
  float maxTravel = 0;       // m
  float mass = 0;            // kg
  float frictionLimit = 0;   // N, current
  float side = 0;            // +1 right, -1 left, 0 a centre wheel
  float lateralPosition = 0; // m
  float rimHeat = 0;         // J
  float airHeat = 0;         // J
  float setPressure = 0;     // Pa gauge
  float airMass = 0;         // kg
  // Tyre state.
  TreadSegment segments[TREAD_SEGMENTS];
  float zoneLoad[TREAD_ZONES] = {0, 0, 0};
  uint8_t temperatureDisplay[7] = {};  // zones, air, -A and +A sidewalls, rim: 0..63 over 293.15..473.15 K
  uint8_t wearDisplay[3] = {};         // 0..7, 7 new
  uint8_t dirtDisplay = 0;             // 0..7
  // Geometry.
  int32_t driven = 0;
  int32_t axle = 0;                   // 0 rear, 1 front
  FloatVector definitionPosition;     // as read from the car definition
  FloatVector restPosition;           // the definition position as the set-up moved it
  int32_t suspensionType = SUSPENSION_RIGID;
  float restArmAngle = 0;             // rad
  float armCos = 1, armSin = 0;       // of the arm angle set by the set-up
  FloatVector upperPivot;             // inner pivot of the upper arm (type 4)
  FloatVector lowerPivot;             // inner pivot of the travel-driven arm (types 3 and 4)
  FloatVector strutTop;               // strut top mount
  FloatVector instantReference;       // from the lower arm pivot to the strut top (3) or upper pivot (4)
  FloatVector steeringAxis{0, 0, 1};  // unit
  FloatVector camberAxis{1, 0, 0};    // unit
  FloatVector centreOffset;           // wheel centre from the pivot
  FloatVector suspensionAxis{0, 0, 1};  // pivot motion per metre of travel
  FloatVector pivot;                  // result of the geometry
  FloatVector pivotArm;               // m, world axes: the pivot turned by the car in this sub-step
  // Damage.
  float strutStrength = 0;   // N
  float strutBend = 0;       // m
  float upperArmDamage = 0;  // m
  float lowerArmDamage = 0;  // m
  uint8_t damage[4] = {};    // DamageState of strut, upper arm, lower arm, steering
  uint8_t flat = 0;          // the tyre is ruined and runs flat
  uint8_t spare[3] = {};
  // Motion.
  int32_t surfaceType = 0;   // surface kind under the tyre, 0..16
  float steerAngle = 0;      // rad
  float rotationAngle = 0;   // rad
  float referenceSlip = 1;
  float peakSlip = 1;
  float pressure = 0;        // Pa gauge, current
  float spinSpeed = 0;       // rad/s
  float angleStep = 0;       // rad per step
  float travel = 0;          // m
  float travelSpeed = 0;     // m/s
  float preload = 0;         // N
  float wheelTorque = 0;     // N m
  MeshObject* renderSlot = nullptr;  // the drawn wheel mesh, made on first draw
  Matrix4 worldMatrix;               // rows: its axes, then its world position (m); filled when drawn
  // Contact and force state of the tyre model.
  FloatVector force;
  FloatVector forward;
  FloatVector previousCentre;
  FloatVector contactPosition;
  FloatVector treadDeflection;
  FloatVector dragAnchor;
  float combinedSlip = 0;
  float slipUsed = 0;
  float load = 0;
  float contactWidth = 0;
  float gripGate = 0;
  float curveValue = 0;
  float tyreDeflection = 0;
  float camberSine = 0;
  float longitudinalDeflection = 0;
  float lateralDeflection = 0;
  float frictionCoefficient = 0;
  uint8_t hadContact = 0;
  uint8_t groundContact = 0;
  uint8_t hubContact = 0;
  uint8_t hubContactActive = 0;
  WheelContact ground;
  FloatVector hubAnchor;
  float prevHubDepth = 0;
  WheelContact hub;
  // Marks and world tests.
  int32_t skidSegment = -1;  // the mark ring entry to continue, -1 none
  FixedVector skidPoint;     // 16.16: where the last mark segment ended
  uint8_t skidPointSet = 0;  // skidPoint holds the last step's point
  int32_t smokeCounter = 0;
  int32_t hitTimer = 0;      // 16.16 m left before the last hit is forgotten

  // Values of the last sub-step that the next one reuses while what they
  // come from is unchanged: the same inputs give the same bits.
  struct SubStepCache {
    float steerAngle = 0;
    FloatVector steeringAxis;
    bool steerValid = false;
    Matrix3 steer;
    float airHeat = 0, airMass = 0, setPressure = 0, stiffnessFactor = 0;
    uint8_t flat = 0;
    bool pressureValid = false;
    float pressure = 0, k = 0, invK = 0;
    int32_t turnDirection = -1;  // of the Ackermann angle below
    float turnRadius = 0, lateralPosition = 0, wheelbase = 0;
    float ackermann = 0;
    float spinDt = 0, spinInertia = 0, spinFactor = 0;  // dt / inertia
    bool spinValid = false;
    float uprightAngle = 0, uprightSin = 0, uprightCos = 0;  // of the wishbone's upright
    bool uprightValid = false;
  } cache;

 private:
  // The steps of StepContact, in their order.
  struct ContactStep;
  void PrepareContact(ContactStep& s, bool elsewhere);
  bool FindGroundDepth(ContactStep& s, float gravity);
  void LoseContact(ContactStep& s);
  void FrictionOfZones(ContactStep& s);
  // TreadLoad is true when the tread slides (SlidingTread) rather than
  // holds (StaticTread); TreadPull follows either.
  bool TreadLoad(ContactStep& s);
  void StaticTread(ContactStep& s);
  void SlidingTread(ContactStep& s);
  void TreadPull(ContactStep& s, bool elsewhere);
  // The inputs of the lane steps (car/tyre_lanes.h), lane l from wheel
  // `w[l]` and its record `s[l]`, and their results, lane `lane` of `F`
  // for this wheel.
  template <class F>
  static void GatherZones(ZoneFrictionLanes<F>& z, const Wheel* const* w, const ContactStep* const* s);
  template <class F>
  void ScatterZones(const ZoneFrictionLanes<F>& z, int lane, ContactStep& s);
  template <class F>
  static void GatherSliding(SlidingTreadLanes<F>& t, const Wheel* const* w, const ContactStep* const* s);
  template <class F>
  void ScatterSliding(const SlidingTreadLanes<F>& t, int lane, ContactStep& s);
  void WearAndDirt(ContactStep& s, bool elsewhere);
  void HubContact(ContactStep& s, const Car& car);
  void Suspension(ContactStep& s, const FloatVector& axleForce);
  void Damage(ContactStep& s, const FloatVector& a);
  void SurfaceDrag(ContactStep& s);
  void Spin(const TyreSpec& spec, float brakeLimit, float dt);
};

// The wheel's camber as it stands, in degrees: positive with its top
// leaning out of the car.
float WheelCamberDegrees(const Wheel& wheel);

}  // namespace qov
