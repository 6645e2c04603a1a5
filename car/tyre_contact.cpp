// The tyre's contact and force step: a brush-like tyre with a radial
// spring and a tread that deflects sideways and lengthways under a friction
// limit from load, pressure, temperature, dirt and surface, run by the
// driveline in every sub-step. Vectors are world axes from the car's
// position; SI units throughout.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "car/car.h"
#include "car/lanes.h"
#include "car/tyre_lanes.h"
#include "car/tyre_slip_curve.h"
#include "car/tyre_tables.h"
#include "core/maths.h"
#include "core/rounding.h"
#include "core/safe_round.h"
#include "world/physics_object.h"
#include "world/step_effects.h"

namespace qov {

bool Wheel::oneWheelAtATime = false;

namespace {

constexpr float TWO_PI = 6.2831853f;
constexpr float PI = 3.14159265f;
constexpr float WRAP = 32.0f * PI;  // rotation angles stay within +-32 pi
// Below this ground speed over radius (rad/s) the tread holds like a brush
// at rest: the static model, which keeps a parked car from creeping.
constexpr float LOW_SPEED = TWO_PI;
// Tread thickness of a new tyre per metre of radius, and the share of it
// left when the tread is worn through.
constexpr float NEW_TREAD = 0.03f;
constexpr float WORN_THROUGH = 0.2f;
// Friction coefficient factor of the tyre's pressure: 960000 / (p + 700000).
constexpr float PRESSURE_GRIP = 960000.06f;
constexpr float PRESSURE_GRIP_OFFSET = 700000.0f;
constexpr float SLIDE_SURFACE_HEAT = 0.00032f;
using tyre::RIM_MARGIN;
using tyre::SLIP_CAP;
// Above 60 degrees of camber the crown offset shrinks to nothing at 90.
constexpr float STEEP_CAMBER = 0.866f;
constexpr float CROWN_SHRINK = 7.4626865f;  // 1 / (1 - 0.866)
constexpr float RIM_STIFFNESS = 50000.0f;  // N/m per kg of wheel: the rim once the tyre bottoms
// Suspension travel speeds are held within +-16 m/s.
constexpr float TRAVEL_SPEED_LIMIT = 16.0f;
// A radial stiffness (N/m) the tyre never falls below: a tyre without air
// still has its sidewalls, and the tread's spring divides by it.
constexpr float MIN_STIFFNESS = 1000.0f;

float ZoneTemperature(const TreadZone& zone, const TyreSpec& spec) {
  return tyre::ZoneTemperature(zone.treadEnergy, zone.thickness, spec.zoneArea);
}

}  // namespace

// What the steps of one contact step hand on to each other. The records
// live from one call to the next (see StepContacts), so they carry no
// initial values: every field is written by an earlier step of the same
// call before a later one reads it, apart from the few that Begin sets.
struct Wheel::ContactStep {
  void Begin(const TyreSpec& t, const Matrix3& orientation, const FloatVector& pivot, float h, float invH, bool one,
             bool noWear) {
    spec = &t;
    r = &orientation;
    pivotPoint = &pivot;
    dt = h;
    invDt = invH;
    reduced = one;
    frozen = noWear;
    groundBody = nullptr;
    hubBody = nullptr;
    pullsSteering = false;
  }
  const TyreSpec* spec;
  const Matrix3* r;
  const FloatVector* pivotPoint;  // the steering pivot
  float dt, invDt;
  bool reduced;         // one step of reduced physics
  bool frozen;          // a remote car stepped forward: no heat, wear or dirt
  float k, invK;        // radial stiffness
  FloatVector centre;   // wheel centre W
  FloatVector axis;     // axle direction A
  float halfWidth, sidewall, rolled;  // hw, h, v
  TreadSegment* segment;
  float dirtFactor;
  const SurfaceRow* surface;
  const TyreSlipCurve* curve;
  FloatVector n, f, l;  // surface normal, tyre forward and lateral
  float camber;         // d: sine of the camber to the surface
  FloatVector contactCentre;
  float depth;          // z
  float mu;             // friction coefficient before the pressure
  float normalLoad;     // N
  float groundRate;     // w: ground speed over radius
  float slidingForce, slidingDistance;
  FloatVector motion;   // of the wheel centre since the last sub-step
  float along;          // the motion along the tyre
  float cap;            // N: the most the tread can pull before the rim
  FloatVector axleEntry;  // the aerodynamic share and the weight
  // What the wheel adds to shared sums, kept to be added in wheel order.
  PhysicsObject* groundBody;
  FloatVector groundImpulse;
  FixedVector groundPoint;
  PhysicsObject* hubBody;
  FloatVector hubImpulse;
  FixedVector hubPoint;
  bool pullsSteering;
  float steeringPull;
};

const Matrix3& Wheel::SteerRotation() {
  SubStepCache& c = cache;
  if (!c.steerValid || !SameBits(c.steerAngle, steerAngle) || !SameBits(c.steeringAxis.x, steeringAxis.x) ||
      !SameBits(c.steeringAxis.y, steeringAxis.y) || !SameBits(c.steeringAxis.z, steeringAxis.z)) {
    c.steer.SetAxisRotation(steeringAxis.x, steeringAxis.y, steeringAxis.z, steerAngle);
    c.steerAngle = steerAngle;
    c.steeringAxis = steeringAxis;
    c.steerValid = true;
  }
  return c.steer;
}

float Wheel::AckermannAngle(int direction, float radius, float wheelbase) {
  SubStepCache& c = cache;
  if (c.turnDirection != direction || !SameBits(c.turnRadius, radius) || !SameBits(c.wheelbase, wheelbase) ||
      !SameBits(c.lateralPosition, lateralPosition)) {
    c.ackermann = direction == 1 ? Atan(wheelbase / (radius + lateralPosition))
                                 : -Atan(wheelbase / (radius - lateralPosition));
    c.turnDirection = direction;
    c.turnRadius = radius;
    c.wheelbase = wheelbase;
    c.lateralPosition = lateralPosition;
  }
  return c.ackermann;
}

void Wheel::StepContact(const TyreSpec& spec, const Matrix3& r, const FloatVector& pivotPoint, float brakeLimit,
                        float* steerTorque, float dt, float invDt, float gravity, const Car& car,
                        FloatVector& axleForce) {
  ContactInput in{&spec, pivotPoint, brakeLimit, axleForce};
  StepContacts(this, 1, &in, r, steerTorque, dt, invDt, gravity, car);
  axleForce = in.axleForce;
}

void Wheel::StepContacts(Wheel* wheels, int count, ContactInput* in, const Matrix3& r, float* steerTorque, float dt,
                         float invDt, float gravity, const Car& car) {
  constexpr int MAX = 4;
  count = std::clamp(count, 0, MAX);
  const bool reduced = steerTorque == nullptr, frozen = ExtrapolatingRemoteCar();
  const bool elsewhere = car.drivenElsewhere != 0;
  // Kept from call to call rather than built (and zeroed) every sub-step:
  // Begin resets what a step may leave unwritten.
  static thread_local ContactStep steps[MAX];
  bool contact[MAX] = {};
  // Each step for all wheels before the next: the wheels' chains of
  // divisions and roots are independent, and the processor overlaps them
  // only when they sit close together.
  for (int i = 0; i < count; ++i) {
    Wheel& w = wheels[i];
    steps[i].Begin(*in[i].spec, r, in[i].pivotPoint, dt, invDt, reduced, frozen);
    in[i].axleForce.z += gravity * w.mass;
    steps[i].axleEntry = in[i].axleForce;
    w.PrepareContact(steps[i], elsewhere);
  }
  // The ground depth in a pass of its own: each wheel's is one chain of
  // roots and quotients on the frame just worked, and four such chains
  // side by side overlap where one after its wheel's frame could not.
  for (int i = 0; i < count; ++i) contact[i] = wheels[i].FindGroundDepth(steps[i], gravity);
  // Two or more wheels run the chains of divisions and roots side by side,
  // one lane a wheel.
  const bool lanes = count >= 2 && !oneWheelAtATime;
  const bool zoneLanes = lanes && !reduced;
  // Lane l works wheel l, or wheel 0 where the car has fewer. A lane whose
  // wheel does not take that step works whatever its record holds, and
  // its result is dropped: the lanes do not mix.
  const Wheel* laneWheel[MAX];
  const ContactStep* laneStep[MAX];
  for (int l = 0; l < MAX; ++l) {
    laneWheel[l] = &wheels[l < count ? l : 0];
    laneStep[l] = &steps[l < count ? l : 0];
  }
  ZoneFrictionLanes<Lanes4> z;
  if (zoneLanes) {
    GatherZones(z, laneWheel, laneStep);
    ZoneFriction(z);
  }
  bool sliding[MAX] = {};
  for (int i = 0; i < count; ++i) {
    Wheel& w = wheels[i];
    if (!contact[i]) {
      w.LoseContact(steps[i]);
      continue;
    }
    if (zoneLanes) {
      w.ScatterZones(z, i, steps[i]);
    } else {
      w.FrictionOfZones(steps[i]);
    }
    sliding[i] = w.TreadLoad(steps[i]);
  }
  if (lanes) {
    bool any = false;
    for (int i = 0; i < count; ++i) any = any || sliding[i];
    if (any) {
      SlidingTreadLanes<Lanes4> t;
      GatherSliding(t, laneWheel, laneStep);
      SlidingTreadStep(t);
      for (int i = 0; i < count; ++i) {
        if (sliding[i]) wheels[i].ScatterSliding(t, i, steps[i]);
      }
    }
  } else {
    for (int i = 0; i < count; ++i) {
      if (sliding[i]) wheels[i].SlidingTread(steps[i]);
    }
  }
  for (int i = 0; i < count; ++i) {
    if (!contact[i]) continue;
    Wheel& w = wheels[i];
    if (!sliding[i]) w.StaticTread(steps[i]);
    w.TreadPull(steps[i], elsewhere);
    in[i].axleForce += w.force;
  }
  for (int i = 0; i < count; ++i) {
    Wheel& w = wheels[i];
    ContactStep& s = steps[i];
    w.HubContact(s, car);
    w.Suspension(s, in[i].axleForce);
    w.force += s.axleEntry;
    w.SurfaceDrag(s);
    // The front tyres' pull about the steering axis, for the column.
    if (steerTorque && w.axle == 1) {
      FloatVector steering = Rotate(r, w.steeringAxis);
      s.steeringPull = Dot(Cross(w.contactPosition - *s.pivotPoint, w.force), steering);
      s.pullsSteering = true;
    }
    w.Spin(*in[i].spec, in[i].brakeLimit, dt);
    // What the tyre stands on and pushes against takes the reaction at its
    // next step. No wheel's step reads these sums, so adding them here
    // keeps the order of wheels after wheels.
    if (PhysicsObject* body = s.groundBody) HandImpulse(*body, s.groundImpulse, s.groundPoint, ImpulseArm::ABOUT_POSITION);
    if (PhysicsObject* body = s.hubBody) HandImpulse(*body, s.hubImpulse, s.hubPoint, ImpulseArm::ABOUT_POSITION);
    if (s.pullsSteering) *steerTorque += s.steeringPull;
  }
}

void Wheel::PrepareContact(ContactStep& s, bool elsewhere) {
  const TyreSpec& spec = *s.spec;
  // The air's pressure follows its temperature; the tyre's radial
  // stiffness follows the pressure.
  // The air heats only between steps: the sub-steps of a step share it.
  SubStepCache& cached = cache;
  if (!cached.pressureValid || !SameBits(cached.airHeat, airHeat) || !SameBits(cached.airMass, airMass) ||
      !SameBits(cached.setPressure, setPressure) || !SameBits(cached.stiffnessFactor, spec.stiffnessFactor) || cached.flat != flat) {
    if (flat) {
      pressure = setPressure * 0.1f;
    } else {
      float air = airHeat / (airMass * AIR_HEAT);
      pressure = (setPressure + ATMOSPHERE_PA) * air / AMBIENT_KELVIN - ATMOSPHERE_PA;
    }
    cached.k = spec.stiffnessFactor * pressure;
    if (!(cached.k > MIN_STIFFNESS)) cached.k = MIN_STIFFNESS;
    cached.invK = 1.0f / cached.k;
    cached.pressure = pressure;
    cached.airHeat = airHeat;
    cached.airMass = airMass;
    cached.setPressure = setPressure;
    cached.stiffnessFactor = spec.stiffnessFactor;
    cached.flat = flat;
    cached.pressureValid = true;
  }
  pressure = cached.pressure;
  s.k = cached.k;
  s.invK = cached.invK;
  // The wheel turned by its steering, leaning with the tread's sideways
  // deflection.
  Matrix3 turned = Multiply(*s.r, SteerRotation());
  s.centre = *s.pivotPoint + Rotate(turned, centreOffset);
  float a = lateralDeflection / (2.0f * spec.radius);
  float c = std::sqrt(1.0f - a * a);
  s.axis = Rotate(turned, {c * camberAxis.x - a * camberAxis.z, 0.0f, a * camberAxis.x + c * camberAxis.z});
  s.halfWidth = spec.width * 0.5f;
  s.sidewall = spec.radius - spec.rimRadius;
  s.rolled = angleStep * spec.radius;
  // The tread segment on the road; AND 15 keeps backward turns in the
  // ring.
  s.segment = &segments[elsewhere ? 0 : SafeRoundLow4(rotationAngle * 16.0f / TWO_PI)];
  s.surface = &SurfaceOf(surfaceType);
  s.curve = &TyreSlipCurves[s.surface->loose ? 1 : 0];
  s.dirtFactor = s.surface->loose ? 1.0f : 1.0f - s.segment->dirt;
  // Nothing is known of the ground yet.
  load = 0;
  slipUsed = 0;
  contactWidth = 0;
}

bool Wheel::FindGroundDepth(ContactStep& s, float gravity) {
  if (!groundContact) return false;
  const TyreSpec& spec = *s.spec;
  // Where the tyre's crown meets the surface: the contact centre moves
  // across the tread with the camber, up to the tread's edge.
  s.n = ground.stepNormal;
  FloatVector across = Cross(s.n, s.axis);
  float acrossLength = Length(across);
  // A wheel lying flat on the surface has no rolling direction: its body
  // points carry it.
  if (!(acrossLength > 1e-6f)) return false;
  s.f = across * (1.0f / acrossLength);
  s.l = Cross(s.f, s.n);
  s.camber = Dot(s.axis, s.n);
  // Kept for the wheel's displays (force diagram, set-up editor, data
  // recorder): nothing of the step reads it back.
  camberSine = s.camber;
  float e = std::sqrt(std::max(0.0f, 1.0f - s.camber * s.camber));
  FloatVector o = (s.n * e - s.l * s.camber - s.n) * spec.crownRadius;
  float side = std::fabs(Dot(o, s.l));
  if (side > s.halfWidth) o = o * (s.halfWidth / side);
  float steep = std::fabs(s.camber);
  if (steep > STEEP_CAMBER) o = o * ((1.0f - steep) * CROWN_SHRINK);
  s.contactCentre = s.centre + o;
  const TreadZone* z = s.segment->zones;
  float tread = (z[0].thickness + z[1].thickness + z[2].thickness) / 3.0f;
  s.depth = Dot(ground.stepSurfacePoint - s.contactCentre, s.n) + tread - NEW_TREAD * spec.radius;
  if (s.reduced) {
    // The suspension takes the whole depth at once: the wheel stands on the
    // surface with its spring's load.
    if (flat) s.depth -= s.sidewall - RIM_MARGIN;
    travel += s.depth;
    if (!(travel > 0.0f)) return false;
    travelSpeed = hadContact ? std::clamp(s.depth * s.invDt, -TRAVEL_SPEED_LIMIT, TRAVEL_SPEED_LIMIT) * 0.333f : 0.0f;
    UpdateGeometry(spec);
    load = springRate * travel - gravity * mass;
    tyreDeflection = 0;
  } else {
    if (!(s.depth > 0.0f)) return false;
    // The tyre's damper, from the second sub-step of a contact on.
    if (tyreDeflection != 0.0f) load = (s.depth - tyreDeflection) * spec.damping * s.invDt;
    tyreDeflection = s.depth;
  }
  contactWidth = spec.width;
  contactPosition = s.contactCentre + s.n * s.depth;
  return true;
}

void Wheel::LoseContact(ContactStep& s) {
  // In the air.
  if (s.reduced) {
    travelSpeed = 0;
    travel = 0;
    UpdateGeometry(*s.spec);
  }
  contactWidth = 0;
  lateralDeflection = tyreDeflection = 0;
  force = forward = treadDeflection = {};
  frictionCoefficient = 0;
  hadContact = 0;
  frictionLimit = curveValue = 0;
  contactPosition = previousCentre = s.centre;
}

void Wheel::FrictionOfZones(ContactStep& s) {
  // The friction coefficient from the zones' temperatures under their
  // loads; the zones heat up with the work of the tread.
  if (s.reduced) {
    const TyreSpec& spec = *s.spec;
    const TyreCompoundHeat& compound = TyreIdealTemperatureTable[CompoundIndex(spec.compound)];
    float ideal = compound.idealCelsius + 273.15f;
    float grip = ground.stepGrip;
    const TreadZone* zones = s.segment->zones;
    float g = 0;
    for (int i = 0; i < TREAD_ZONES; ++i) g += tyre::ZoneGrip(ZoneTemperature(zones[i], spec), ideal) * grip;
    s.mu = g * s.dirtFactor * 0.333f;
    frictionCoefficient = s.mu * PRESSURE_GRIP / (pressure + PRESSURE_GRIP_OFFSET);
    gripGate = flat ? 0.0f : contactWidth;
    // The heat comes out of the wheel's rotation. The reduced zones take no
    // heat, so this takes out nothing; it stays for its one effect on the
    // bits, a torque of -0 becoming +0.
    constexpr float heatSum = 0.0f;
    if (std::fabs(s.rolled) > 1e-6f) wheelTorque -= heatSum / angleStep;
    return;
  }
  ZoneFrictionLanes<float> z;
  const Wheel* self = this;
  const ContactStep* step = &s;
  GatherZones(z, &self, &step);
  ZoneFriction(z);
  ScatterZones(z, 0, s);
}

template <class F>
void Wheel::GatherZones(ZoneFrictionLanes<F>& z, const Wheel* const* w, const ContactStep* const* s) {
  using W = const Wheel&;
  using S = const ContactStep&;
  auto lanes = [&](auto get) { return Gathered<F>([&](int l) { return get(*w[l], *s[l]); }); };
  auto compound = [](S c) -> const TyreCompoundHeat& {
    return TyreIdealTemperatureTable[CompoundIndex(c.spec->compound)];
  };
  for (int i = 0; i < TREAD_ZONES; ++i) {
    z.energy[i] = lanes([i](W, S c) { return c.segment->zones[i].treadEnergy; });
    z.thickness[i] = lanes([i](W, S c) { return c.segment->zones[i].thickness; });
  }
  z.sidewall[0] = lanes([](W, S c) { return c.segment->sidewallEnergy[0]; });
  z.sidewall[1] = lanes([](W, S c) { return c.segment->sidewallEnergy[1]; });
  z.zoneArea = lanes([](W, S c) { return c.spec->zoneArea; });
  z.idealCelsius = lanes([&](W, S c) { return compound(c).idealCelsius; });
  z.grip = lanes([](W x, S) { return x.ground.stepGrip; });
  z.depth = lanes([](W, S c) { return c.depth; });
  z.halfWidth = lanes([](W, S c) { return c.halfWidth; });
  z.camber = lanes([](W, S c) { return c.camber; });
  z.width = lanes([](W, S c) { return c.spec->width; });
  z.heatFactor = lanes([&](W, S c) { return compound(c).heatFactor; });
  z.rolled = lanes([](W, S c) { return c.rolled; });
  z.radius = lanes([](W, S c) { return c.spec->radius; });
  z.lateral = lanes([](W x, S) { return x.lateralDeflection; });
  z.longitudinal = lanes([](W x, S) { return x.longitudinalDeflection; });
  z.dirtFactor = lanes([](W, S c) { return c.dirtFactor; });
  z.heats = lanes([](W x, S c) { return !c.frozen && !x.flat ? 1.0f : 0.0f; });
  z.wheelTorque = lanes([](W x, S) { return x.wheelTorque; });
  z.angleStep = lanes([](W x, S) { return x.angleStep; });
}

template <class F>
void Wheel::ScatterZones(const ZoneFrictionLanes<F>& z, int lane, ContactStep& s) {
  TreadSegment& seg = *s.segment;
  for (int i = 0; i < TREAD_ZONES; ++i) {
    seg.zones[i].treadEnergy = Lane(z.energy[i], lane);
    zoneLoad[i] = Lane(z.zoneLoad[i], lane);
  }
  seg.sidewallEnergy[0] = Lane(z.sidewall[0], lane);
  seg.sidewallEnergy[1] = Lane(z.sidewall[1], lane);
  s.mu = Lane(z.mu, lane);
  wheelTorque = Lane(z.wheelTorque, lane);
}

bool Wheel::TreadLoad(ContactStep& s) {
  const TyreSpec& spec = *s.spec;
  // The radial load and the tread's pull.
  s.motion = s.centre - previousCentre;
  previousCentre = s.centre;
  s.cap = s.sidewall * s.k * 0.999f;
  if (s.reduced) {
    s.normalLoad = load;
  } else {
    float pe = pressure / (1.0f + 0.001f * spec.crownRadius * spec.radius / (s.depth * s.depth));
    s.normalLoad = pe * spec.springFactor * s.depth;
    load += s.normalLoad;
    float bottom = s.sidewall - RIM_MARGIN;
    if (s.depth > bottom) {
      load += (s.depth - bottom) * mass * RIM_STIFFNESS;
      gripGate = 0;
      frictionCoefficient = 0.25f;
    } else {
      gripGate = spec.springFactor * s.depth / contactWidth;
      frictionCoefficient = s.mu * PRESSURE_GRIP / (pe + PRESSURE_GRIP_OFFSET);
    }
  }
  force = s.n * load;
  s.along = Dot(s.motion, s.f);
  s.groundRate = std::fabs(s.along) * s.invDt / spec.radius;
  return !(s.groundRate < LOW_SPEED || gripGate == 0.0f);
}

void Wheel::TreadPull(ContactStep& s, bool elsewhere) {
  const TyreSpec& spec = *s.spec;
  if (!s.reduced && !s.frozen) WearAndDirt(s, elsewhere);
  FloatVector old = treadDeflection;
  forward = s.f;
  treadDeflection = s.f * longitudinalDeflection + s.l * lateralDeflection;
  FloatVector pull = s.f * (2.0f * s.k * longitudinalDeflection) + s.l * (s.k * lateralDeflection);
  if (!s.reduced) pull += (treadDeflection - old) * (s.invDt * spec.damping);
  force += pull;
  wheelTorque -= Dot(pull, s.f) * spec.radius;
  if (s.reduced && s.groundRate < LOW_SPEED) wheelTorque *= s.groundRate / LOW_SPEED;
  // What the tyre stands on takes the reaction at its next step.
  if (PhysicsObject* body = ground.trace.body) {
    s.groundBody = body;
    s.groundImpulse = force * s.dt;
    s.groundPoint = ground.trace.point;
  }
  contactPosition += treadDeflection;
  hadContact = 1;
}

void Wheel::StaticTread(ContactStep& s) {
  const FloatVector& motion = s.motion;
  // The tread rolls through the contact and is dragged by the centre's
  // motion; it holds until the pull reaches the friction limit.
  float qf = Dot(treadDeflection, s.f), ql = Dot(treadDeflection, s.l);
  float rr = s.rolled < 0.0f ? -s.spec->radius : s.spec->radius;
  FloatVector u = s.f * ((rr - qf) * s.rolled / rr) - s.l * ((s.rolled / rr) * ql) - motion;
  longitudinalDeflection = Dot(u, s.f) + qf;
  lateralDeflection = Dot(u, s.l) + ql;
  curveValue = s.surface->loose ? 1.0f : 0.9f;
  frictionLimit = std::min(curveValue * frictionCoefficient * s.normalLoad, s.cap);
  float fx = 2.0f * s.k * longitudinalDeflection, fy = s.k * lateralDeflection;
  float pull = std::sqrt(fx * fx + fy * fy);
  if (pull > frictionLimit) {
    slipUsed = SLIP_CAP * referenceSlip;
    float scale = frictionLimit / pull;
    longitudinalDeflection *= scale;
    lateralDeflection *= scale;
    s.slidingForce = frictionLimit;
    s.slidingDistance = (1.0f - scale) * pull * s.invK;
  } else {
    s.slidingForce = pull;
    s.slidingDistance = 0;
  }
  // The slip of this model: none while the tread holds, past the peak
  // while it slides, so that nothing reads the last rolling value.
  combinedSlip = slipUsed;
}

void Wheel::SlidingTread(ContactStep& s) {
  SlidingTreadLanes<float> t;
  const Wheel* self = this;
  const ContactStep* step = &s;
  GatherSliding(t, &self, &step);
  SlidingTreadStep(t);
  ScatterSliding(t, 0, s);
}

template <class F>
void Wheel::GatherSliding(SlidingTreadLanes<F>& t, const Wheel* const* w, const ContactStep* const* s) {
  using W = const Wheel&;
  using S = const ContactStep&;
  auto lanes = [&](auto get) { return Gathered<F>([&](int l) { return get(*w[l], *s[l]); }); };
  for (size_t l = 0; l < sizeof(F) / sizeof(float); ++l) t.curve[l] = s[l]->curve;
  t.along = lanes([](W, S c) { return c.along; });
  t.across = lanes([](W, S c) { return Dot(c.motion, c.l); });
  t.rolled = lanes([](W, S c) { return c.rolled; });
  t.camber = lanes([](W, S c) { return c.camber; });
  t.normalLoad = lanes([](W, S c) { return c.normalLoad; });
  t.friction = lanes([](W x, S) { return x.frictionCoefficient; });
  t.k = lanes([](W, S c) { return c.k; });
  t.invK = lanes([](W, S c) { return c.invK; });
  t.radius = lanes([](W, S c) { return c.spec->radius; });
  t.cap = lanes([](W, S c) { return c.cap; });
  t.loose = lanes([](W, S c) { return c.surface->loose ? 1.0f : 0.0f; });
  t.qf = lanes([](W x, S c) { return Dot(x.treadDeflection, c.f); });
  t.ql = lanes([](W x, S c) { return Dot(x.treadDeflection, c.l); });
  t.relax = lanes([](W, S c) { return c.reduced ? 0.2f : 0.05f; });
}

template <class F>
void Wheel::ScatterSliding(const SlidingTreadLanes<F>& t, int lane, ContactStep& s) {
  combinedSlip = Lane(t.combinedSlip, lane);
  s.slidingDistance = Lane(t.slidingDistance, lane);
  frictionLimit = Lane(t.frictionLimit, lane);
  referenceSlip = Lane(t.referenceSlip, lane);
  slipUsed = Lane(t.slipUsed, lane);
  peakSlip = Lane(t.peakSlip, lane);
  curveValue = Lane(t.curveValue, lane);
  s.slidingForce = Lane(t.slidingForce, lane);
  longitudinalDeflection = Lane(t.longitudinal, lane);
  lateralDeflection = Lane(t.lateral, lane);
}

void Wheel::WearAndDirt(ContactStep& s, bool elsewhere) {
  const TyreSpec& spec = *s.spec;
  TreadSegment& seg = *s.segment;
  float speed = std::fabs(s.rolled);
  if (!s.surface->loose) {
    // A firm road wipes the dirt off.
    seg.dirt -= (4e-8f / spec.zoneArea) * frictionLimit * seg.dirt * speed;
    if (seg.dirt < 0.01f) seg.dirt = 0;
    if (!flat) {
      const TyreCompoundHeat& compound = TyreIdealTemperatureTable[CompoundIndex(spec.compound)];
      float total = zoneLoad[0] + zoneLoad[1] + zoneLoad[2];
      float worn = WORN_THROUGH * NEW_TREAD * spec.radius;
      // Worked once for the three zones rather than after each zone's
      // stores (the same quotient and products, so the same bits).
      const float dirtWear = 1e-6f / spec.zoneArea;
      const float heatFactor = compound.heatFactor, wearRate = compound.wearRate;
      const float slideForce = s.slidingForce, slideDistance = s.slidingDistance;
      float dirt = seg.dirt;
      for (int i = 0; i < TREAD_ZONES; ++i) {
        TreadZone& z = seg.zones[i];
        float work = zoneLoad[i] * slideForce * slideDistance / total;
        z.surfaceEnergy += work * SLIDE_SURFACE_HEAT * heatFactor;
        dirt -= dirtWear * dirt * work;
        if (dirt < 0.01f) dirt = 0;
        if (elsewhere) continue;
        float old = z.thickness;
        z.thickness -= work * wearRate;
        if (z.thickness < worn) {
          z.thickness = worn;
          flat = 1;
        }
        z.treadEnergy *= z.thickness / old;
      }
      seg.dirt = dirt;
    }
  } else {
    float target = static_cast<float>(s.surface->dirtPercent) * 0.01f;
    if (seg.dirt < target) {
      seg.dirt = std::min(0.24f, seg.dirt + (6e-6f / spec.zoneArea) * frictionLimit * target * speed);
    }
  }
}

void Wheel::HubContact(ContactStep& s, const Car& car) {
  // The outer face of the wheel against a wall or a body: a spring and
  // damper with anchored friction, like a body contact point.
  FloatVector point = *s.pivotPoint + s.axis * (side * (s.halfWidth + s.spec->hubOffset));
  float depth = 0;
  if (hubContactActive) depth = Dot(hub.stepSurfacePoint - point, hub.stepNormal);
  if (!(depth > 0.0f)) {
    hubAnchor = point;
    prevHubDepth = 0;
    hubContact = 0;
    return;
  }
  point += hub.stepNormal * depth;
  float k = car.stiffness, c = car.damping;
  PhysicsObject* body = hub.trace.body;
  if (body) {
    k = std::min(k, body->stiffness);
    c = std::min(c, body->damping);
  }
  FloatVector pull = (hubAnchor - point) * k;
  float rate = std::clamp((depth - prevHubDepth) * s.invDt, -4.0f, 4.0f);
  prevHubDepth = depth;
  float normal = k * depth + rate * c;
  float limit = hub.stepGrip * car.friction * normal;
  if (limit * limit >= 1e-4f) {
    float length = Length(pull);
    if (length > limit) {
      pull = pull * (limit / length);
      hubAnchor = point + pull * (1.0f / k);
    }
  } else {
    pull = {};
    hubAnchor = point;
  }
  FloatVector hubForce = hub.stepNormal * normal + pull;
  if (body) {
    s.hubBody = body;
    s.hubImpulse = hubForce * s.dt;
    s.hubPoint = hub.trace.point;
  }
  force += hubForce;
  hubContact = 1;
}

void Wheel::Suspension(ContactStep& s, const FloatVector& axleForce) {
  if (suspensionType == SUSPENSION_RIGID) return;
  // What the spring and damper cannot hold moves the wheel along its
  // travel instead of reaching the body.
  FloatVector a = Rotate(*s.r, suspensionAxis);
  float damper = travelSpeed > 0.0f ? bumpDamping : reboundDamping;
  float excess = Dot(a, axleForce) - (damper * travelSpeed + springRate * travel - preload);
  if ((excess < 0.0f && travel <= 0.0f) || (excess > 0.0f && travel >= maxTravel)) excess = 0;
  force -= a * excess;
  if (s.reduced) return;
  travelSpeed = std::clamp(travelSpeed + excess / mass * s.dt, -TRAVEL_SPEED_LIMIT, TRAVEL_SPEED_LIMIT);
  Damage(s, a);
}

void Wheel::Damage(ContactStep& s, const FloatVector& a) {
  const TyreSpec& spec = *s.spec;
  // A strut of no strength (a wheel placed beyond its axle's share of the
  // car) takes no damage rather than breaking at once.
  if (!(strutStrength > 0.0f)) return;
  // A strut loaded past its strength bends, and breaks when bent by 3% of
  // the tyre's radius.
  float strut = Dot(a, force);
  if (damage[PART_STRUT] != DAMAGE_BROKEN && strut > strutStrength) {
    float over = strut / strutStrength - 1.0f;
    strutBend += over * over * s.dt * spec.radius * 0.04f;
    float most = 0.03f * spec.radius;
    if (strutBend > most) {
      strutBend = most;
      BreakSuspension();
    } else {
      damage[PART_STRUT] = DAMAGE_BENT;
    }
  }
  if (side == 0.0f) return;
  // A side blow pushes the wheel in: it bends the steering when the hub
  // met the blow, and shortens the arms.
  float inward = -Dot(s.axis, force) * side;
  if (!(inward > strutStrength)) return;
  float over = inward / strutStrength - 1.0f;
  float q = over * over;
  float lowerShare = 1.0f, upperShare = 0.0f;
  if (hubContact && damage[PART_STEERING] != DAMAGE_BROKEN) {
    const float* n = hub.trace.normal;
    FloatVector carForward{s.r->m[0][1], s.r->m[1][1], s.r->m[2][1]};
    FloatVector carUp{s.r->m[0][2], s.r->m[1][2], s.r->m[2][2]};
    FloatVector normal{n[0], n[1], n[2]};
    toe -= Dot(normal, carForward) * PI / 3.0f * q * s.dt;
    constexpr float TOE_LIMIT = PI / 8.0f;
    if (toe >= TOE_LIMIT || toe <= -TOE_LIMIT) {
      toe = std::clamp(toe, -TOE_LIMIT, TOE_LIMIT);
      damage[PART_STEERING] = DAMAGE_BROKEN;
    } else {
      damage[PART_STEERING] = DAMAGE_BENT;
    }
    if (suspensionType == SUSPENSION_WISHBONE) {
      upperShare = (1.0f - Dot(normal, carUp)) * 0.5f;
      lowerShare = 1.0f - upperShare;
    }
  }
  if (suspensionType != SUSPENSION_SWING_ARM && suspensionType != SUSPENSION_WISHBONE) return;
  auto shorten = [&](float share, float length, float& arm, uint8_t& state) {
    if (share == 0.0f || state == DAMAGE_BROKEN) return;
    arm += q * share * s.dt * length * 0.3f;
    float most = 0.333f * length;
    if (arm >= most) {
      arm = most;
      state = DAMAGE_BROKEN;
    } else {
      state = DAMAGE_BENT;
    }
  };
  shorten(lowerShare, spec.lowerArmLength, lowerArmDamage, damage[PART_LOWER_ARM]);
  if (suspensionType == SUSPENSION_WISHBONE) {
    shorten(upperShare, spec.upperArmLength, upperArmDamage, damage[PART_UPPER_ARM]);
  }
}

void Wheel::SurfaceDrag(ContactStep& s) {
  // Loose ground holds the wheel back with a share of its load, as an
  // anchor that the wheel drags along.
  float drag = s.surface->drag;
  if (drag != 0.0f && contactWidth != 0.0f) {
    FloatVector pull = (dragAnchor - previousCentre) * s.k;
    float limit = drag * load;
    if (limit * limit >= 1e-4f) {
      float length = Length(pull);
      if (length > limit) {
        pull = pull * (limit / length);
        dragAnchor = previousCentre + pull * s.invK;
      }
      force += pull;
      return;
    }
  }
  dragAnchor = previousCentre;
}

void Wheel::Spin(const TyreSpec& spec, float brakeLimit, float dt) {
  // The wheel's torque turns it; the brake takes speed off up to a
  // stop, never past it.
  SubStepCache& c = cache;
  if (!c.spinValid || !SameBits(c.spinDt, dt) || !SameBits(c.spinInertia, inertia)) {
    c.spinFactor = dt / inertia;
    c.spinDt = dt;
    c.spinInertia = inertia;
    c.spinValid = true;
  }
  spinSpeed += c.spinFactor * wheelTorque;
  float b = c.spinFactor * brakeLimit;
  if (std::fabs(spinSpeed) <= b) {
    spinSpeed = 0;
  } else {
    spinSpeed -= spinSpeed > 0.0f ? b : -b;
  }
  angleStep = dt * spinSpeed;
  if (spec.solidAxle) return;
  rotationAngle += angleStep;
  if (rotationAngle > WRAP) {
    rotationAngle -= 2.0f * WRAP;
  } else if (rotationAngle < -WRAP) {
    rotationAngle += 2.0f * WRAP;
  }
}

}  // namespace qov
