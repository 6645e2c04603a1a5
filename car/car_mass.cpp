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
  // 1. Frame links: each with its mirror image. The anchors have no place
  // in the car, so links to them carry no mass here.
  for (const CarLinkRecord& link : links) {
    if (link.parts[0] < 0 || link.parts[1] < 0) continue;
    FixedVector a = parts[static_cast<size_t>(link.parts[0])].position;
    FixedVector b = parts[static_cast<size_t>(link.parts[1])].position;
    FixedVector ma{-a.x, a.y, a.z}, mb{-b.x, b.y, b.z};
    if (link.parts[0] == link.parts[1]) {
      AddRodMass(a, ma, link.massPerMetre, pass);
    } else {
      AddRodMass(a, b, link.massPerMetre, pass);
      AddRodMass(ma, mb, link.massPerMetre, pass);
    }
  }
  // 2. Wings that are set: a rod across the span.
  for (const ModelNode& part : model.subNodes) {
    bool wing = (part.type == 6 && setup && setup->rearWing) || (part.type == 7 && setup && setup->frontWing);
    if (!wing) continue;
    float w = PartHalfWidth(part);
    FloatVector at = MetresOf(part.position);
    if (w <= 0.0f) {
      AddBoxMass({WING_MASS, at, {0, 0, 0}}, pass);
      continue;
    }
    FixedVector a{FixedOfMetres(-w), part.position.y, part.position.z}, b{FixedOfMetres(w), part.position.y,
                                                                          part.position.z};
    AddRodMass(a, b, WING_MASS / (2.0f * w), pass);
  }
  // 3. Engine.
  float block[3];
  engine.GetBlockSize(block, (flags & CARF_ENGINE_ACROSS) != 0);
  if (pass == 1) engineMass = engine.GetMass();
  AddBoxMass({engine.GetMass(), enginePosition, {block[0], block[1], block[2]}}, pass);
  // 4. Fuel tank, sized by its capacity or by the engine.
  float tank = 0.3f * engine.GetMass();
  if (flags & CARF_TANK_CAPACITY) {
    float s = 0.5f * std::cbrt(tankCapacity * 0.002f);
    tankHalfSize = {s, s, s * 0.5f};
  } else {
    float s = 0.33f * (block[0] + block[1] + block[2]) * row.tankFactor;
    tankHalfSize = {1.1f * s, 0.7f * s, 0.5f * s};
    tankCapacity = 8000.0f * tankHalfSize.x * tankHalfSize.y * tankHalfSize.z;
  }
  if (pass == 1) tankMass = tank;
  AddBoxMass({tank, tankPosition, tankHalfSize}, pass);
  // 5. Seats.
  int besideDriver, rearSeats;
  GetOptionBits(besideDriver, rearSeats);
  FloatVector seat = DriverSeat();
  AddSeatMass(seat.x, seat.y, seat.z, SEAT_SCALE, pass);
  if (besideDriver) AddSeatMass(-seat.x, seat.y, seat.z, SEAT_SCALE, pass);
  if (rearSeats) {
    AddSeatMass(rearSeat.x, rearSeat.y, rearSeat.z, SEAT_SCALE, pass);
    AddSeatMass(-rearSeat.x, rearSeat.y, rearSeat.z, SEAT_SCALE, pass);
  }
  // 6. Ballast, a cube of lead.
  if (ballastMass > 0.0f) {
    float s = 0.5f * std::cbrt(ballastMass * 0.0004f);
    FloatVector at = driverLeft ? Mirrored(ballastPosition) : ballastPosition;
    AddBoxMass({ballastMass, at, {s, s, s}}, pass);
  }
  // 7. Spare wheel.
  if ((flags & CARF_SPARE_WHEEL) && !wheels.empty()) {
    const TyreSpec& t = SpecOf(wheels[0]);
    AddBoxMass({wheels[0].mass, spareWheelPosition, {t.radius, t.radius, t.width * 0.5f}}, pass);
  }
  // 8. Suspension units inboard of each tyre.
  for (const Wheel& w : wheels) {
    float spring = setup ? setup->axles[w.axle].springRate : 0.0f;
    float q = spring * 5e-7f;
    float m = row.suspensionFactor * engine.GetMass();
    FloatVector centre = w.pivot + w.centreOffset;
    centre.x = w.lateralPosition - (SpecOf(w).width * 0.5f + q) * w.side;
    AddBoxMass({m, centre, {q, q, 0.2f}}, pass);
    if (pass == 1) suspensionMass += m;
  }
  // 9. Body panels.
  if (meshes[0]) AddPanelMasses(*meshes[0], pass);
  if (pass == 1) emptyMass = mass;
  // 10. Occupants.
  if (driverModel >= 0) {
    AddDriverMass(seat.x, seat.y, seat.z, pass);
    int seats = setup ? setup->passengers : 0;
    int n = 0;
    auto seatAt = [&](const FloatVector& p) {
      AddDriverMass(p.x, p.y, p.z, pass);
      if (n < 4) passengers[n++].position = p;
    };
    if (besideDriver && (seats & 0x03)) seatAt(Mirrored(seat));
    if (rearSeats) {
      if (seats & 0x0C) seatAt(Mirrored(rearSeat));
      if ((seats & 0x30) && std::fabs(rearSeat.x) >= 0.35f) seatAt({0.0f, rearSeat.y, rearSeat.z});
      if (seats & 0xC0) seatAt(rearSeat);
    }
  }
  // 11. The sprung part: everything but the wheels.
  if (pass == 1 && mass > 0.0f) {
    sprungMass = mass;
    sprungCentre = firstMoment * (1.0f / mass);
  }
  // 12. Wheels.
  for (const Wheel& w : wheels) {
    const TyreSpec& t = SpecOf(w);
    AddBoxMass({w.mass, w.pivot + w.centreOffset, {t.radius, t.radius, t.width * 0.5f}}, pass);
    if (pass == 1) wheelMass += w.mass;
  }
  // 13. The body values without fuel. The tensor about the origin is what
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
