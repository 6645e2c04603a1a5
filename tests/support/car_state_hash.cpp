/*
 * Feeds the state of a car into a running hash one value at a time. HashCar begins with the motion
 * of the body through HashBody, then adds engine, wheels, tread and contacts. FNV-1a depends on
 * order, so a line moved, added or dropped here changes the result for the same car.
 */
#include "tests/support/car_state_hash.h"

namespace qov::testing {

void HashBody(StateHash& s, const PhysicsObject& body) {
  s.Add(body.position.x);
  s.Add(body.position.y);
  s.Add(body.position.z);
  for (const auto& row : body.orientation.m) {
    for (float v : row) s.Add(v);
  }
  s.Add(body.velocity);
  s.Add(body.angularMomentum);
}

void HashCar(StateHash& s, const Car& car) {
  HashBody(s, car);
  s.Add(car.gear);
  s.Add(car.steerAngle);
  s.Add(car.fuel);
  const Engine& e = car.engine;
  // A braced list in a range-for takes one element type, so a field that isn't a float needs its
  // own Add call.
  for (float v : {e.speed, e.crankAngle, e.clutchAngle, e.throttle, e.turboSpeed, e.clutchEngagement, e.health}) s.Add(v);
  for (const Wheel& w : car.wheels) {
    for (float v : {w.spinSpeed, w.rotationAngle, w.travel, w.travelSpeed, w.load, w.combinedSlip, w.airHeat, w.rimHeat,
                    w.longitudinalDeflection, w.lateralDeflection, w.strutBend, w.toe}) {
      s.Add(v);
    }
    s.Add(w.force);
    s.Add(w.treadDeflection);
    for (const TreadSegment& seg : w.segments) {
      for (const TreadZone& z : seg.zones) {
        s.Add(z.thickness);
        s.Add(z.treadEnergy);
        s.Add(z.surfaceEnergy);
      }
      s.Add(seg.dirt);
    }
  }
  for (const ContactPoint& c : car.contacts) {
    s.Add(c.force);
    s.Add(c.anchor);
  }
}

}  // namespace qov::testing
