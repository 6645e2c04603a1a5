// The air on the car's aerodynamic elements, and the dents that hard
// body contacts leave.
#include <algorithm>
#include <cmath>

#include "car/car.h"
#include "core/rounding.h"
#include "core/safe_round.h"
#include "net/net_services.h"
#include "session/race.h"

namespace qov {

void Car::StepAerodynamics() {
  // The air's velocity relative to the car, wind and wakes included.
  const FloatVector air = velocity - wind;
  const float v2 = LengthSquared(air);
  aeroForce = aeroTorque = {};
  if (v2 <= 0.001f) {
    airSpeed = 0;
    for (AeroElement& e : aero) {
      if (e.flags & AERO_ACTIVE) e.force = e.verticalPart = {};
    }
    return;
  }
  // Lift only from air that comes from ahead; drag between its values for
  // air from ahead and from elsewhere.
  airSpeed = std::sqrt(v2);
  const FloatVector n = air * (1.0f / airSpeed);
  const FloatVector ahead{orientation.m[0][1], orientation.m[1][1], orientation.m[2][1]};
  const FloatVector up{orientation.m[0][2], orientation.m[1][2], orientation.m[2][2]};
  const float along = Dot(n, ahead);
  const float s = along > 0.0f ? along * along : 0.0f;
  for (AeroElement& e : aero) {
    if (!(e.flags & AERO_ACTIVE)) continue;
    const float lift = s * e.lift * v2;
    const float drag = ((e.onAxisDrag - e.offAxisDrag) * s + e.offAxisDrag) * v2;
    e.force = up * lift - n * drag;
    e.verticalPart = {};
    if (e.flags & (AERO_TO_FRONT_WHEELS | AERO_TO_REAR_WHEELS)) {
      // The wheels of its axle carry this share to the road.
      e.verticalPart = up * Dot(e.force, up);
      e.force -= e.verticalPart;
    }
    aeroForce += e.force;
    aeroTorque += Cross(Rotate(orientation, e.position), e.force);
  }
}

void Car::ApplyDamageImpacts() {
  // Each body point that stopped sinking into what it hit, hit harder than
  // the car's weight, leaves a dent.
  const float reach = wheelbase * 0.5f;
  bool stored = false;
  for (size_t i = 0; i < contacts.size(); ++i) {
    ContactPoint& c = contacts[i];
    if (c.pressState != 2) continue;
    c.pressState = 3;
    if (!(Dot(c.force, c.stepNormal) > bodyMass * 9.81f) || !(reach > 0.0f)) continue;
    // Against another body the softer one takes its share.
    float depth = std::clamp(c.lastPenetration, 0.0f, reach);
    if (c.trace.body) depth *= c.trace.body->stiffness / (stiffness + c.trace.body->stiffness);
    // No point moves more than 12% of its distance from the centre of mass
    // from where it was built.
    const FloatVector normal = RotateBack(orientation, c.stepNormal);
    const FloatVector& rest = i < restPoints.size() ? restPoints[i] : c.bodyPoint;
    const FloatVector p = c.bodyPoint + normal * depth;
    const float excess = Length(p - rest) - 0.12f * Length(rest - bodyCentre);
    if (excess > 0.0f) depth = std::clamp(depth - excess, 0.0f, reach);
    // The dent is stored, and in a multiplayer race sent to the others.
    const int strength = SafeRound(depth * 255.0f / reach);
    if (strength <= 0 || i > 255) continue;
    DamageImpact impact;
    impact.point = static_cast<uint8_t>(i);
    impact.strength = static_cast<uint8_t>(std::min(strength, 255));
    impact.direction = DamageImpact::PackDirection(normal);
    if (!AddDamageImpact(impact)) continue;
    stored = true;
    RacePlayer* player = FindRacePlayer();
    if (MultiplayerGameOn && IsVoteSettled() && player) {
      uint8_t packet[8] = {57, player->info.playerId, 0, 0};
      impact.Write(packet + 4);
      QueueGamePacket(packet, 8);
    }
  }
  // The body is rebuilt with its new dents.
  if (stored) {
    ReleaseLightMeshes();
    DeformMeshes();
  }
}

}  // namespace qov
