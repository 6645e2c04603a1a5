// The drivetrain: the torque through the clutch carried by the gearbox,
// the centre differential and each axle's differential to the wheels,
// the wheels' steering, brakes and anti-roll preload, their contact step,
// and the wheels' rotation fed back into the clutch.
#include <algorithm>
#include <cmath>
#include <new>

#include "car/car.h"
#include "car/car_class.h"
#include "car/tyre_spec.h"

namespace qov {

namespace {

constexpr float PI = 3.14159265f;
constexpr float WRAP = 32.0f * PI;

const CarSetup& SetupOf(const Car& car) {
  static const CarSetup none;
  return car.setup ? *car.setup : none;
}

float MeanSpin(const TyreSpec& t) {
  float a = t.left ? t.left->spinSpeed : 0.0f, b = t.right ? t.right->spinSpeed : 0.0f;
  return (a + b) * 0.5f;
}

}  // namespace

void Car::DriveAxles(float axleTorque[2]) const {
  // The torque through the clutch, geared; the centre viscous coupling
  // moves torque towards the slower axle.
  const CarSetup& s = SetupOf(*this);
  float drive = efficiency * engine.clutchTorque * engine.gearRatio;
  axleTorque[0] = axleTorque[1] = 0.0f;
  if (gear == 1 || engine.gearRatio == 0.0f) return;
  switch (driveLayout) {
    case DRIVE_REAR:
      axleTorque[0] = drive;
      break;
    case DRIVE_FRONT:
      axleTorque[1] = drive;
      break;
    case DRIVE_BOTH: {
      axleTorque[0] = 0.5f * drive * driveShare[0];
      axleTorque[1] = 0.5f * drive * driveShare[1];
      if (s.centreDiffType == 1) {
        float e = (MeanSpin(tyreSpecs[1]) - MeanSpin(tyreSpecs[0])) * static_cast<float>(s.centreViscous);
        axleTorque[0] += e;
        axleTorque[1] -= e;
      }
      break;
    }
    default:
      break;
  }
}

void Car::SplitAxleTorque(int axle, float torque) {
  TyreSpec& t = tyreSpecs[axle];
  if (!t.pairFlag) {
    if (t.left) t.left->wheelTorque = torque;
    return;
  }
  const AxleSetup& a = SetupOf(*this).axles[axle];
  Wheel& w1 = *t.left;
  Wheel& w2 = *t.right;
  // The anti-roll bar pushes the wheels towards the same travel.
  w1.preload = (w2.travel - w1.travel) * a.antiRoll;
  w2.preload = -w1.preload;
  // The differential.
  if (!w1.driven) {
    w1.wheelTorque = w2.wheelTorque = 0.0f;
    return;
  }
  float half = torque * 0.5f;
  if (a.diffType == DIFF_VISCOUS) {
    float d = (w2.spinSpeed - w1.spinSpeed) * static_cast<float>(a.viscousStep);
    w1.wheelTorque = half + d;
    w2.wheelTorque = half - d;
  } else if (a.diffType == DIFF_CLUTCH_PACK) {
    // The clutches lock a share of the torque onto the slower wheel.
    float lock = half >= 0.0f ? a.driveLock * half * 0.01f : a.coastLock * half * -0.01f;
    bool firstSlower = w1.spinSpeed <= w2.spinSpeed;
    w1.wheelTorque = firstSlower ? half + lock : half - lock;
    w2.wheelTorque = firstSlower ? half - lock : half + lock;
  } else {
    w1.wheelTorque = w2.wheelTorque = half;
  }
}

float Car::WheelSteerAngle(Wheel& w) const {
  // Between parallel steering and the angles whose axles meet at the
  // turn's centre (Ackermann), as the set-up chooses; toe on top.
  float angle = 0.0f;
  if (w.axle == 1) {
    if (w.side == 0.0f) {
      angle = steerAngle;
    } else if (turnDirection != 0) {
      float p = SetupOf(*this).parallelSteer * 0.01f;
      float g = w.AckermannAngle(turnDirection, turnRadius, wheelbase);
      angle = p * steerAngle + (1.0f - p) * g;
    }
  }
  return angle + w.toe * w.side;
}

void Car::StepDriveline(float h, int reduced, float gravity) {
  // The engine's torque through the gearbox and differentials to each
  // wheel.
  aligningTorque = 0.0f;
  float axleTorque[2];
  DriveAxles(axleTorque);
  for (int axle = 0; axle < 2; ++axle) SplitAxleTorque(axle, axleTorque[axle]);
  // Each wheel's travel, steering and brake, then its tyre.
  const CarSetup& s = SetupOf(*this);
  const float invH = 1.0f / h;
  // The inputs are built in place for the wheels there are: an array of
  // records would first be cleared at every sub-step.
  union Inputs {
    Inputs() {}
    Wheel::ContactInput wheel[CAR_MAX_WHEELS];
  } inputs;
  Wheel::ContactInput* in = inputs.wheel;
  const int count = std::min(static_cast<int>(wheels.size()), CAR_MAX_WHEELS);
  // Nothing here turns the car, so its axes turn every wheel's pivot.
  const RotateLanes turn(orientation);
  for (int i = 0; i < count; ++i) {
    Wheel& w = wheels[static_cast<size_t>(i)];
    TyreSpec& t = SpecOf(w);
    if (!reduced && w.suspensionType != SUSPENSION_RIGID) {
      w.travel += h * w.travelSpeed;
      if (w.travel < 0.0f) {
        w.travel = 0.0f;
        w.travelSpeed = 0.0f;
      } else if (w.travel > w.maxTravel) {
        w.travel = w.maxTravel;
        w.travelSpeed = 0.0f;
      }
      w.UpdateGeometry(t);
    }
    w.steerAngle = WheelSteerAngle(w);
    float brakeLimit = w.brakeTorque * brake + 0.1f;
    if (w.axle == 0) brakeLimit += s.brakeTorque * handbrake;
    w.pivotArm = turn(w.pivot);
    new (&in[i]) Wheel::ContactInput{
        &t, w.pivotArm + displacement, brakeLimit,
        (flags & CARF_WING_FORCE_TO_WHEELS) ? aero[w.axle ? 1 : 0].verticalPart * 0.5f : FloatVector{}};
  }
  Wheel::StepContacts(wheels.data(), count, in, orientation, reduced ? nullptr : &aligningTorque, h, invH, gravity,
                      *this);
  float driven = 0.0f;
  for (int i = 0; i < count; ++i) {
    const Wheel& w = wheels[static_cast<size_t>(i)];
    if (w.driven) driven += driveShare[w.axle ? 1 : 0] * w.angleStep;
  }
  aligningTorqueTotal += aligningTorque;
  // A solid axle turns both its wheels as one.
  for (TyreSpec& t : tyreSpecs) {
    if (!t.solidAxle || !t.pairFlag) continue;
    Wheel& a = *t.left;
    Wheel& b = *t.right;
    float spin = (a.spinSpeed + b.spinSpeed) * 0.5f, step = (a.angleStep + b.angleStep) * 0.5f;
    a.spinSpeed = b.spinSpeed = spin;
    a.angleStep = b.angleStep = step;
    a.rotationAngle += step;
    if (a.rotationAngle > WRAP) {
      a.rotationAngle -= 2.0f * WRAP;
    } else if (a.rotationAngle < -WRAP) {
      a.rotationAngle += 2.0f * WRAP;
    }
    b.rotationAngle = a.rotationAngle;
  }
  // The driven wheels' turn reaches the clutch through the gears.
  const float n = static_cast<float>(drivenWheelCount > 0 ? drivenWheelCount : 1);
  driveshaftSpeed = std::fabs(invH * finalDrive * driven / n);
  if (gear == 1 || engine.gearRatio == 0.0f) {
    engine.clutchAngle = engine.crankAngle;
    return;
  }
  float turned = driven / n * engine.gearRatio;
  engine.clutchAngle += turned;
  if (reduced && engine.clutchEngagement > 0.5f) {
    engine.crankAngle += turned;
    engine.speed = std::max(turned * invH, 0.0f);
  }
}

}  // namespace qov
