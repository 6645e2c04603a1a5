// Where the car sound takes each of its inputs from the car and its
// engine: the one place that gives the engine's sound values and the
// car's tyre, contact and driveline values their meaning for the sound.
//
// Engine sound values (read with the engine block or an engine file):
//   engine sound level E .......... Engine::soundBase        (1.0 by default)
//   pulse scale ................... Engine::soundValues[0]   (0.5)  spread = (2 - t) x this
//   pulse divisor ................. Engine::soundValues[1]   (0.02) g = load / (this x speed)
//   noise smoothing ............... Engine::soundValues[2]   (0.1)  one-pole coefficient of the noise voices
//   engine, gear and turbo noise .. Engine::soundMix[0..2]   (0.5 each)
//   resonator stiffness factor .... Engine::optionalSound[0] (150 N/m per unit of speed scale)
//   resonator node mass ........... Engine::optionalSound[1] (0.00005 kg)
//   resonator damping factor ...... Engine::optionalSound[2] (0.02 N s/m per unit of speed scale)
//   output scale .................. Engine::optionalSound[3] (1.5 per m/s of the last exhaust node)
//   pulse shape ................... Engine::curves[0]
//   noise tables .................. Engine::curves[1..3] samples: engine, driveline, turbo
//   hold pulse shape .............. Engine::soundCounters[0] (not 0: the stored g and h are used)
//   firing counter ................ Engine::soundCounters[1] (back to cylinder 0 on Engine::Reset)
//   pulse load value .............. the power the throttle asks for: (Engine::load + 1) x speed x 0.007,
//                                   so with the default divisor a pulse at full throttle is 0.35 of
//                                   its shape (more on boost) and a shut throttle is at the 0.1 floor
//   gear noise load and reference . |Car::engineNetTorque| / Engine::maxNetTorque: the gears whine
//                                   with the torque they carry
//   not used by the sound ......... Engine::soundValues[3], Engine::soundValue
//   dump valve open ............... Engine::load at -0.5 or below (the throttle shut on boost)
// Car values:
//   wheel slip speed / reference .. Wheel::combinedSlip / Wheel::referenceSlip (1: the tyre's peak)
//   axle tyre value ............... the axle's tyre width, m
//   wheel rolling value ........... |Wheel::spinSpeed|, rad/s
//   wheel pan value ............... Wheel::side x 0.5, so a side's two wheels pan fully
//   rim touching, rim force ....... a flat tyre on the ground while it slips; its load, N
//   soft rim contact .............. the ground's material has flag bit 0
//   body contact side, kind, force  right of 0.1 m; contact state 1 hard (else soft); |force|, N
//   reference mass ................ Car::emptyMass (the mass without fuel), else the body's mass
//   driveline speed ............... Car::driveshaftSpeed, rad/s
//   two-stroke .................... the car class's sound flag (the geared karts)
//   out of the world .............. Car::outOfPlay
// Echo values (read by the session for the car nearest the listener):
//   echo table .................... the table of the path node the car is at (Car::nodeCopy.nodeTable):
//                                   8 environments across the road from its left edge to its right,
//                                   each 8 left then 8 right send levels (0..255) of the 8 echo lines
//   echo limits ................... the node's outer edges, Car::nodeCopy.outerLeft and outerRight, m
//   echo distance ................. the car's lateral offset on the path, Car::lateralPosition, m
//   sound direction ............... the node's right-hand side, (dir.y, -dir.x, 0): a table's right
//                                   sends come back from the right of the road
#pragma once
#include <cmath>

#include "car/car.h"
#include "car/car_class.h"
#include "world/world_material.h"

namespace qov {

inline float EngineSoundLevel(const Engine& e) { return e.soundBase; }
inline float EnginePulseScale(const Engine& e) { return e.soundValues[0]; }
inline float EnginePulseDivisor(const Engine& e) { return e.soundValues[1]; }
inline float EngineNoiseSmoothing(const Engine& e) { return e.soundValues[2]; }
inline float EngineNoiseLevel(const Engine& e, int table) { return e.soundMix[table]; }
inline float ResonatorStiffness(const Engine& e) { return e.optionalSound[0]; }
inline float ResonatorNodeMass(const Engine& e) { return e.optionalSound[1]; }
inline float ResonatorDamping(const Engine& e) { return e.optionalSound[2]; }
inline float EngineOutputScale(const Engine& e) { return e.optionalSound[3]; }
inline const EngineSoundCurve& EnginePulseShape(const Engine& e) { return e.curves[0]; }
// Table 0 engine, 1 driveline, 2 turbo.
inline const EngineSoundCurve& EngineNoiseTable(const Engine& e, int table) { return e.curves[1 + table]; }
inline bool EngineHoldsPulseShape(const Engine& e) { return e.soundCounters[0] != 0; }
inline int32_t& EngineFiringCounter(Engine& e) { return e.soundCounters[1]; }
constexpr float PULSE_LOAD_SCALE = 0.007f;  // s/rad
inline float EnginePulseLoad(const Engine& e) {
  float boosted = e.load + 1.0f > 0 ? e.load + 1.0f : 0.0f;
  return boosted * std::fabs(e.speed) * PULSE_LOAD_SCALE;
}
inline float GearNoiseLoad(const Car& car) { return std::fabs(car.engineNetTorque); }
inline float GearNoiseReference(const Car& car) { return car.engine.maxNetTorque; }
inline bool DumpValveOpen(const Engine& e) { return e.load <= -0.5f; }

inline float WheelSlip(const Wheel& w) { return w.combinedSlip; }
inline float WheelReferenceSlip(const Wheel& w) { return w.referenceSlip; }
inline float AxleTyreValue(const Car& car, const Wheel& w) { return car.SpecOf(w).width; }
inline float WheelRolling(const Wheel& w) { return std::fabs(w.spinSpeed); }
inline float WheelPan(const Wheel& w) { return w.side * 0.5f; }
inline bool RimTouches(const Wheel& w) { return w.groundContact && w.flat && w.combinedSlip != 0; }
inline float RimForce(const Wheel& w) { return w.load; }
inline bool RimContactSoft(const Wheel& w) {
  return w.ground.trace.material && (w.ground.trace.material->flags & 1);
}
inline bool ContactInTouch(const ContactPoint& p) { return p.contactState != 0; }
inline int ContactSide(const ContactPoint& p) { return p.bodyPoint.x > 0.1f ? 1 : 0; }
inline bool ContactHard(const ContactPoint& p) { return p.contactState == 1; }
inline float ContactForce(const ContactPoint& p) { return Length(p.force); }
inline float CarReferenceMass(const Car& car) { return car.emptyMass > 0 ? car.emptyMass : car.mass; }
inline float DrivelineSpeed(const Car& car) { return car.driveshaftSpeed; }
inline bool TwoStroke(const Car& car) { return GetCarClass(car.carClass).soundFlag != 0; }
inline bool OutOfWorld(const Car& car) { return car.outOfPlay != 0; }

inline const uint8_t* EchoTable(const Car& car) { return car.nodeCopy.nodeTable; }
inline float EchoNearLimit(const Car& car) { return car.nodeCopy.outerLeft; }
inline float EchoFarLimit(const Car& car) { return car.nodeCopy.outerRight; }
inline float EchoDistance(const Car& car) { return car.lateralPosition; }
inline FloatVector SoundDirection(const Car& car) {
  const PathDirection& d = car.nodeCopy.direction;
  return {d.y, -d.x, 0.0f};
}

}  // namespace qov
