// The car's mass model: rods along the frame links, boxes for the engine,
// tank, ballast, spare wheel, suspension units, seats, occupants and
// wheels, and the body mesh's triangles as thin panels. Pass 1 sums mass
// and first moments, pass 2 the inertia about the car origin. Units kg, m.
#include <algorithm>
#include <cmath>

#include "car/car.h"
#include "car/car_class.h"
#include "core/safe_round.h"
#include "graphics/mesh_object.h"

namespace qov {

namespace {

// Mass of a wing's structure (kg) whatever its span.
constexpr float WING_MASS = 3.401947f;
// Seat boxes: a cushion and a back of 25 and 50 kg at scale 1.
constexpr float SEAT_SCALE = 0.2f;


// The parallel-axis terms of a mass m at c.
void AddPointTensor(Matrix3& t, float m, const FloatVector& c) {
  t.m[0][0] += m * (c.y * c.y + c.z * c.z);
  t.m[1][1] += m * (c.x * c.x + c.z * c.z);
  t.m[2][2] += m * (c.x * c.x + c.y * c.y);
  float xy = m * c.x * c.y, xz = m * c.x * c.z, yz = m * c.y * c.z;
  t.m[0][1] -= xy;
  t.m[1][0] -= xy;
  t.m[0][2] -= xz;
  t.m[2][0] -= xz;
  t.m[1][2] -= yz;
  t.m[2][1] -= yz;
}

FloatVector Mirrored(const FloatVector& v) { return {-v.x, v.y, v.z}; }

}  // namespace

float PartHalfWidth(const ModelNode& part) {
  float w = 0;
  for (const ModelPoint& p : part.points) w = std::max(w, std::fabs(static_cast<float>(p.position.x) / 65536.0f));
  return w;
}

void Car::AddBoxMass(const MassBox& box, int pass) {
  if (pass == 1) {
    mass += box.mass;
    firstMoment += box.centre * box.mass;
  } else if (pass == 2) {
    const FloatVector& h = box.half;
    massTensor.m[0][0] += box.mass / 3.0f * (h.y * h.y + h.z * h.z);
    massTensor.m[1][1] += box.mass / 3.0f * (h.x * h.x + h.z * h.z);
    massTensor.m[2][2] += box.mass / 3.0f * (h.x * h.x + h.y * h.y);
    AddPointTensor(massTensor, box.mass, box.centre);
  }
}

void Car::AddRodMass(const FixedVector& a, const FixedVector& b, float massPerMetre, int pass) {
  FloatVector pa = MetresOf(a), pb = MetresOf(b);
  FloatVector h = (pb - pa) * 0.5f;
  FloatVector mid = pa + h;
  float m = 2.0f * Length(h) * massPerMetre;
  if (pass == 1) {
    mass += m;
    firstMoment += mid * m;
  } else if (pass == 2) {
    // A thin rod about its midpoint: m/3 (|h|^2 - h h).
    float k = m / 3.0f, hh = LengthSquared(h);
    const float hv[3] = {h.x, h.y, h.z};
    for (int i = 0; i < 3; ++i) {
      for (int j = 0; j < 3; ++j) massTensor.m[i][j] += k * ((i == j ? hh : 0.0f) - hv[i] * hv[j]);
    }
    AddPointTensor(massTensor, m, mid);
  }
}

void Car::AddSeatMass(float x, float y, float z, float scale, int pass) {
  AddBoxMass({25.0f * scale, {x, y, z + 0.05f}, {0.25f, 0.25f, 0.05f}}, pass);
  AddBoxMass({50.0f * scale, {x, y - 0.25f, z + 0.35f}, {0.25f, 0.05f, 0.3f}}, pass);
}

void Car::AddDriverMass(float x, float y, float z, int pass) {
  // The upper body and the legs.
  AddBoxMass({35.0f, {x, y + 0.2f, z + 0.65f}, {0.15f, 0.1f, 0.25f}}, pass);
  AddBoxMass({35.0f, {x, y + 0.5f, z + 0.3f}, {0.15f, 0.4f, 0.1f}}, pass);
  if (pass == 1) occupantMass += 70.0f;
}

namespace {

// The frame links, each with its mirror image. The anchors have no place in
// the car, so links to them carry no mass here.
void AddFrameMass(Car& car, int pass) {
  for (const CarLinkRecord& link : car.links) {
    if (link.parts[0] < 0 || link.parts[1] < 0) continue;
    FixedVector a = car.parts[static_cast<size_t>(link.parts[0])].position;
    FixedVector b = car.parts[static_cast<size_t>(link.parts[1])].position;
    FixedVector ma{-a.x, a.y, a.z}, mb{-b.x, b.y, b.z};
    if (link.parts[0] == link.parts[1]) {
      car.AddRodMass(a, ma, link.massPerMetre, pass);
    } else {
      car.AddRodMass(a, b, link.massPerMetre, pass);
      car.AddRodMass(ma, mb, link.massPerMetre, pass);
    }
  }
}

// Wings that are set: a rod across the span.
void AddWingMass(Car& car, int pass) {
  const CarSetup* setup = car.setup;
  for (const ModelNode& part : car.model.subNodes) {
    bool wing = (part.type == 6 && setup && setup->rearWing) || (part.type == 7 && setup && setup->frontWing);
    if (!wing) continue;
    float w = PartHalfWidth(part);
    FloatVector at = MetresOf(part.position);
    if (w <= 0.0f) {
      car.AddBoxMass({WING_MASS, at, {0, 0, 0}}, pass);
      continue;
    }
    FixedVector a{FixedOfMetres(-w), part.position.y, part.position.z}, b{FixedOfMetres(w), part.position.y,
                                                                          part.position.z};
    car.AddRodMass(a, b, WING_MASS / (2.0f * w), pass);
  }
}

// The engine block, and the fuel tank sized by its capacity or by the
// engine.
void AddEngineAndTankMass(Car& car, const CarClass& row, int pass) {
  Engine& engine = car.engine;
  float block[3];
  engine.GetBlockSize(block, (car.flags & CARF_ENGINE_ACROSS) != 0);
  if (pass == 1) car.engineMass = engine.GetMass();
  car.AddBoxMass({engine.GetMass(), car.enginePosition, {block[0], block[1], block[2]}}, pass);
  float tank = 0.3f * engine.GetMass();
  if (car.flags & CARF_TANK_CAPACITY) {
    float s = 0.5f * std::cbrt(car.tankCapacity * 0.002f);
    car.tankHalfSize = {s, s, s * 0.5f};
  } else {
    float s = 0.33f * (block[0] + block[1] + block[2]) * row.tankFactor;
    car.tankHalfSize = {1.1f * s, 0.7f * s, 0.5f * s};
    car.tankCapacity = 8000.0f * car.tankHalfSize.x * car.tankHalfSize.y * car.tankHalfSize.z;
  }
  if (pass == 1) car.tankMass = tank;
  car.AddBoxMass({tank, car.tankPosition, car.tankHalfSize}, pass);
}

// The driver's seat, the one beside it and the rear pair, as the car's
// options have them.
void AddSeatMasses(Car& car, int pass) {
  int besideDriver, rearSeats;
  car.GetOptionBits(besideDriver, rearSeats);
  FloatVector seat = car.DriverSeat();
  const FloatVector& rear = car.rearSeat;
  car.AddSeatMass(seat.x, seat.y, seat.z, SEAT_SCALE, pass);
  if (besideDriver) car.AddSeatMass(-seat.x, seat.y, seat.z, SEAT_SCALE, pass);
  if (rearSeats) {
    car.AddSeatMass(rear.x, rear.y, rear.z, SEAT_SCALE, pass);
    car.AddSeatMass(-rear.x, rear.y, rear.z, SEAT_SCALE, pass);
  }
}

// Ballast (a cube of lead) and the spare wheel.
void AddBallastAndSpareMass(Car& car, int pass) {
  if (car.ballastMass > 0.0f) {
    float s = 0.5f * std::cbrt(car.ballastMass * 0.0004f);
    FloatVector at = car.driverLeft ? Mirrored(car.ballastPosition) : car.ballastPosition;
    car.AddBoxMass({car.ballastMass, at, {s, s, s}}, pass);
  }
  if ((car.flags & CARF_SPARE_WHEEL) && !car.wheels.empty()) {
    const TyreSpec& t = car.SpecOf(car.wheels[0]);
    car.AddBoxMass({car.wheels[0].mass, car.spareWheelPosition, {t.radius, t.radius, t.width * 0.5f}}, pass);
  }
}

// The suspension units inboard of each tyre, larger for a stiffer spring.
void AddSuspensionMass(Car& car, const CarClass& row, int pass) {
  for (const Wheel& w : car.wheels) {
    float spring = car.setup ? car.setup->axles[w.axle].springRate : 0.0f;
    float q = spring * 5e-7f;
    float m = row.suspensionFactor * car.engine.GetMass();
    FloatVector centre = w.pivot + w.centreOffset;
    centre.x = w.lateralPosition - (car.SpecOf(w).width * 0.5f + q) * w.side;
    car.AddBoxMass({m, centre, {q, q, 0.2f}}, pass);
    if (pass == 1) car.suspensionMass += m;
  }
}

// The driver, and the passengers in the seats the set-up fills.
void AddOccupantMass(Car& car, int pass) {
  if (car.driverModel < 0) return;
  int besideDriver, rearSeats;
  car.GetOptionBits(besideDriver, rearSeats);
  FloatVector seat = car.DriverSeat();
  const FloatVector& rear = car.rearSeat;
  car.AddDriverMass(seat.x, seat.y, seat.z, pass);
  int seats = car.setup ? car.setup->passengers : 0;
  int n = 0;
  auto seatAt = [&](const FloatVector& p) {
    car.AddDriverMass(p.x, p.y, p.z, pass);
    if (n < 4) car.passengers[n++].position = p;
  };
  if (besideDriver && (seats & 0x03)) seatAt(Mirrored(seat));
  if (rearSeats) {
    if (seats & 0x0C) seatAt(Mirrored(rear));
    if ((seats & 0x30) && std::fabs(rear.x) >= 0.35f) seatAt({0.0f, rear.y, rear.z});
    if (seats & 0xC0) seatAt(rear);
  }
}

}  // namespace

void Car::BuildMassModel(int pass) {
  if (pass == 1) {
    mass = 0;
    firstMoment = {};
    engineMass = tankMass = suspensionMass = wheelMass = occupantMass = emptyMass = 0;
  } else if (pass == 2) {
    massTensor = Matrix3();
  } else {
    return;  // the debug drawing belongs to the graphics engine
  }
  const CarClass& row = GetCarClass(carClass);
  AddFrameMass(*this, pass);
  AddWingMass(*this, pass);
  AddEngineAndTankMass(*this, row, pass);
  AddSeatMasses(*this, pass);
  AddBallastAndSpareMass(*this, pass);
  AddSuspensionMass(*this, row, pass);
  if (meshes[0]) AddPanelMasses(*meshes[0], pass);
  if (pass == 1) emptyMass = mass;
  AddOccupantMass(*this, pass);
  // The sprung part: everything but the wheels.
  if (pass == 1 && mass > 0.0f) {
    sprungMass = mass;
    sprungCentre = firstMoment * (1.0f / mass);
  }
  for (const Wheel& w : wheels) {
    const TyreSpec& t = SpecOf(w);
    AddBoxMass({w.mass, w.pivot + w.centreOffset, {t.radius, t.radius, t.width * 0.5f}}, pass);
    if (pass == 1) wheelMass += w.mass;
  }
  // The body values without fuel. The tensor about the origin is what
  // UpdateMassProperties adds the fuel to; the car's own inertia is about
  // the centre of mass.
  if (pass == 1) {
    emptyMass += wheelMass;
    bodyMass = mass;
    bodyCentre = mass > 0.0f ? firstMoment * (1.0f / mass) : FloatVector{};
  } else {
    bodyInertia = massTensor;
    Matrix3 t = massTensor;
    AddPointTensor(t, -bodyMass, bodyCentre);
    inertia = t;
    InvertByCofactors(t, inverseInertia);
  }
}

void Car::AddPanelMasses(const MeshObject& mesh, int pass) {
  for (const MeshTriangle& t : mesh.triangles) {
    FloatVector p[3];
    bool ok = true;
    for (int k = 0; k < 3; ++k) {
      if (t.vertices[k] >= mesh.vertices.size()) ok = false;
      else p[k] = MetresOf(mesh.vertices[t.vertices[k]].position);
    }
    if (!ok) continue;
    float area = Length(Cross(p[1] - p[0], p[2] - p[0])) * 0.5f;
    float m = area * panelMass;
    FloatVector g = (p[0] + p[1] + p[2]) * (1.0f / 3.0f);
    if (pass == 1) {
      mass += m;
      firstMoment += g * m;
      continue;
    }
    AddTriangleSpread(p, g, m, massTensor);
    AddPointTensor(massTensor, m, g);
  }
}

}  // namespace qov
