// STAND-IN until the car step exists: the car moves as a plain rigid body
// on its body contact points, without tyres, engine or driveline.
#include "car/car.h"

namespace qov {

void Car::Integrate(float dt, float gravity) { PhysicsObject::Integrate(dt, gravity); }

}  // namespace qov
