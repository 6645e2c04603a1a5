// The four wheels' tyre step side by side gives the bits of the one-wheel
// step: the same scene is driven with the lanes and with every wheel on
// its own, and every wheel and body value is compared after every step.
// Each scene also shows that it reached the state it is there for.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "car/car_class.h"
#include "car/lanes.h"
#include "car/tyre_tables.h"
#include "core/car_tables.h"
#include "tests/car/driving_fixture.h"
#include "tests/car/test_ground.h"
#include "tests/support/grid_car.h"
#include "tests/support/path_driver.h"

namespace qov {
namespace {

// The bits of every value of the car's motion and of its wheels, in a
// fixed order, with a name for each so that a difference says where.
struct Snapshot {
  // The two lists grow together, one entry each per value, so an index found different in `bits`
  // also finds its name in `names`.
  std::vector<uint32_t> bits;
  std::vector<std::string> names;
  // The float is copied as raw bits: 0.0 and -0.0 then count as different, and a NaN matches a NaN
  // of the same bits, neither of which a float comparison would give.
  void Add(const std::string& name, float v) {
    uint32_t b;
    memcpy(&b, &v, 4);
    bits.push_back(b);
    names.push_back(name);
  }
  // Keeps the low 32 bits only. Callers write int64_t{...} because a plain int converts equally
  // well to float and to int64_t, and the call would be ambiguous.
  void Add(const std::string& name, int64_t v) {
    bits.push_back(static_cast<uint32_t>(v));
    names.push_back(name);
  }
  void Add(const std::string& name, const FloatVector& v) {
    Add(name + ".x", v.x);
    Add(name + ".y", v.y);
    Add(name + ".z", v.z);
  }
};

// Compare matches two snapshots by index, so the order here must depend on nothing but the car's
// layout. The length varies with the number of wheels and contacts.
Snapshot Take(const Car& car) {
  Snapshot s;
  s.Add("position.x", int64_t{car.position.x});
  s.Add("position.y", int64_t{car.position.y});
  s.Add("position.z", int64_t{car.position.z});
  for (int i = 0; i < 3; ++i) {
    // All nine entries carry the same name, so a failure here says that the orientation differs
    // but not in which element.
    for (int j = 0; j < 3; ++j) s.Add("orientation", car.orientation.m[i][j]);
  }
  s.Add("velocity", car.velocity);
  s.Add("angularMomentum", car.angularMomentum);
  s.Add("force", car.force);
  s.Add("torque", car.torque);
  s.Add("aligningTorqueTotal", car.aligningTorqueTotal);
  s.Add("impulse", car.impulse);
  s.Add("angularImpulse", car.angularImpulse);
  s.Add("engine.speed", car.engine.speed);
  s.Add("engine.clutchAngle", car.engine.clutchAngle);
  s.Add("driveshaftSpeed", car.driveshaftSpeed);
  for (const ContactPoint& c : car.contacts) {
    s.Add("contact.force", c.force);
    s.Add("contact.anchor", c.anchor);
  }
  for (size_t n = 0; n < car.wheels.size(); ++n) {
    const Wheel& w = car.wheels[n];
    const std::string p = "wheel " + std::to_string(n) + " ";
    // A float member of the wheel takes part in the comparison only if it is listed here.
    for (const auto& [name, v] : std::initializer_list<std::pair<const char*, float>>{
             {"spinSpeed", w.spinSpeed}, {"rotationAngle", w.rotationAngle}, {"angleStep", w.angleStep},
             {"travel", w.travel}, {"travelSpeed", w.travelSpeed}, {"preload", w.preload},
             {"wheelTorque", w.wheelTorque}, {"steerAngle", w.steerAngle}, {"referenceSlip", w.referenceSlip},
             {"peakSlip", w.peakSlip}, {"pressure", w.pressure}, {"combinedSlip", w.combinedSlip},
             {"slipUsed", w.slipUsed}, {"load", w.load}, {"contactWidth", w.contactWidth}, {"gripGate", w.gripGate},
             {"curveValue", w.curveValue}, {"tyreDeflection", w.tyreDeflection},
             {"longitudinalDeflection", w.longitudinalDeflection}, {"lateralDeflection", w.lateralDeflection},
             {"frictionCoefficient", w.frictionCoefficient}, {"frictionLimit", w.frictionLimit},
             {"prevHubDepth", w.prevHubDepth}, {"strutBend", w.strutBend}, {"upperArmDamage", w.upperArmDamage},
             {"lowerArmDamage", w.lowerArmDamage}, {"toe", w.toe}, {"airHeat", w.airHeat}, {"rimHeat", w.rimHeat}}) {
      s.Add(p + name, v);
    }
    for (const auto& [name, v] : std::initializer_list<std::pair<const char*, FloatVector>>{
             {"force", w.force}, {"forward", w.forward}, {"previousCentre", w.previousCentre},
             {"contactPosition", w.contactPosition}, {"treadDeflection", w.treadDeflection},
             {"dragAnchor", w.dragAnchor}, {"hubAnchor", w.hubAnchor}, {"pivot", w.pivot}, {"pivotArm", w.pivotArm}}) {
      s.Add(p + name, v);
    }
    for (int z = 0; z < TREAD_ZONES; ++z) s.Add(p + "zoneLoad", w.zoneLoad[z]);
    for (int g = 0; g < TREAD_SEGMENTS; ++g) {
      const TreadSegment& seg = w.segments[g];
      const std::string q = p + "segment " + std::to_string(g) + " ";
      for (const TreadZone& z : seg.zones) {
        s.Add(q + "thickness", z.thickness);
        s.Add(q + "treadEnergy", z.treadEnergy);
        s.Add(q + "surfaceEnergy", z.surfaceEnergy);
      }
      s.Add(q + "sidewall-", seg.sidewallEnergy[0]);
      s.Add(q + "sidewall+", seg.sidewallEnergy[1]);
      s.Add(q + "dirt", seg.dirt);
    }
    s.Add(p + "flat", int64_t{w.flat});
    // Three flags packed in one entry, in bits 0, 1 and 2: a wheel with ground and hub contact but
    // none before gives 1 | 0 | 4 = 5.
    s.Add(p + "contacts", int64_t{w.groundContact} | int64_t{w.hadContact} << 1 | int64_t{w.hubContact} << 2);
    for (int d = 0; d < 4; ++d) s.Add(p + "damage", int64_t{w.damage[d]});
  }
  return s;
}

// What a scene must have shown at some step for it to count.
struct Reached {
  // These flags are only ever set, never cleared, during a scene. Two of them may therefore come
  // from different wheels or different steps.
  bool loose = false, offRoad = false, flat = false, inAir = false, hub = false, sliding = false, holding = false;
};

void Note(const Car& car, Reached& r) {
  int inAir = 0, onGround = 0;
  for (const Wheel& w : car.wheels) {
    r.loose |= w.contactWidth != 0.0f && SurfaceOf(w.surfaceType).loose;
    r.offRoad |= w.contactWidth != 0.0f && !SurfaceOnRoad(w.surfaceType);
    r.flat |= w.flat != 0 && w.contactWidth != 0.0f;
    // Unlike the flags above, this one does not ask for a contact width, so a wheel whose tyre is
    // off the ground can still set it.
    r.hub |= w.hubContact != 0;
    (w.contactWidth != 0.0f ? onGround : inAir)++;
    // Slip must be present but below 1.75 times the reference slip: with a reference of 0.1, a
    // slip of 0.17 counts and 0.18 does not. A scene that only ever slides harder than that does
    // not pass as sliding.
    r.sliding |= w.contactWidth != 0.0f && w.combinedSlip != 0.0f && w.slipUsed < 1.75f * w.referenceSlip;
    r.holding |= w.contactWidth != 0.0f && w.combinedSlip == 0.0f;
  }
  // Needs both kinds of wheel in the same step: four wheels up and none down, as just after a
  // drop, does not count.
  r.inAir |= inAir > 0 && onGround > 0;
}

class TyreLanesTest : public testing::DrivingTest {
 protected:
  // The switch is static and outlives the test. A fatal assertion can leave Compare before its own
  // reset, so it is cleared here as well.
  void TearDown() override {
    Wheel::oneWheelAtATime = false;
    testing::DrivingTest::TearDown();
  }

  struct Scene {
    // `make` also chooses the world and runs once for each of the two drives, so it must build the
    // same start both times. `drive` is called before each step with the step's number from 0.
    const char* what;
    std::function<std::unique_ptr<Car>()> make;
    std::function<void(Car&, int)> drive;
    int steps;
    std::function<bool(const Reached&)> shows;
  };

  // Runs the scene with the lanes and with one wheel at a time, comparing
  // after every step; true when they agreed throughout.
  void Compare(const Scene& scene) {
    // runs[0] holds the drive with the lanes, runs[1] the one with a wheel at a time.
    std::vector<Snapshot> runs[2];
    Reached reached;
    for (int oneAtATime = 0; oneAtATime < 2; ++oneAtATime) {
      Wheel::oneWheelAtATime = oneAtATime != 0;
      auto car = scene.make();
      ASSERT_TRUE(car) << scene.what;
      for (int t = 0; t < scene.steps; ++t) {
        scene.drive(*car, t);
        Step(*car);
        runs[oneAtATime].push_back(Take(*car));
        if (!oneAtATime) Note(*car, reached);
      }
    }
    Wheel::oneWheelAtATime = false;
    // Not a fatal check: the bits are still compared when the scene missed its state.
    EXPECT_TRUE(scene.shows(reached)) << scene.what << ": the scene did not reach its state (loose " << reached.loose
                                      << ", off road " << reached.offRoad << ", flat " << reached.flat << ", in the air "
                                      << reached.inAir << ", hub " << reached.hub << ", sliding " << reached.sliding
                                      << ", holding " << reached.holding << ")";
    // Steps are compared from the first on, so the failure names the step where the two drives
    // part, before the difference spreads to other values. The fatal assertion ends this scene
    // only; the caller goes on to the next.
    for (int t = 0; t < scene.steps; ++t) {
      const Snapshot &a = runs[0][t], &b = runs[1][t];
      ASSERT_EQ(a.bits.size(), b.bits.size());
      for (size_t i = 0; i < a.bits.size(); ++i) {
        ASSERT_EQ(a.bits[i], b.bits[i]) << scene.what << ", step " << t << ": " << a.names[i];
      }
    }
  }

  // The car raised by `lift` metres and rolled by `roll` radians about its
  // length, as if dropped.
  static void Drop(Car& car, float lift, float roll) {
    const float c = std::cos(roll), s = std::sin(roll);
    Matrix3 r = car.orientation, turned;
    for (int i = 0; i < 3; ++i) {
      // Mixes columns 0 and 2 and leaves column 1, the car's length, as it was. Both new columns
      // are read from the copy `r`, since the second needs column 0 as it was before the turn.
      // From a level start, a roll of 1.35 (about 77 degrees) leaves m[2][2] at cos 1.35 = 0.219.
      turned.m[i][0] = r.m[i][0] * c + r.m[i][2] * s;
      turned.m[i][1] = r.m[i][1];
      turned.m[i][2] = r.m[i][2] * c - r.m[i][0] * s;
    }
    car.orientation = turned;
    car.SetPosition(car.position.x, car.position.y, car.position.z + FixedOfMetres(lift));
  }
};

TEST_F(TyreLanesTest, TheFourWheelsSideBySideGiveTheOneWheelBits) {
  TrackWorld track, gravel;
  ASSERT_TRUE(testing::LoadTrack(track, "DQ1", "DQ", 1));
  testing::GroundShape shape;
  shape.surfaceKind = 4;
  ASSERT_TRUE(testing::LoadTestGround(gravel, shape));
  // Each scene sets the world itself, because the one before may have left it on the track or the
  // gravel.
  auto onPad = [this] { CurrentWorld = &ground; };
  auto launch = [](float steer) {
    // `steer` is captured by value, as the returned function outlives this call. Steering starts
    // at step 81, the first control falls to 0.3 at step 150 and the second rises to 0.6 at step
    // 251, so a scene of 200 steps never gets that far.
    return [steer](Car& car, int t) {
      // Away in first gear: a car put down stands in neutral.
      if (t == 0) car.gear = car.targetGear = 2;
      Drive(car, t < 150 ? 1.0f : 0.3f, t > 250 ? 0.6f : 0.0f, t > 80 ? steer : 0.0f);
    };
  };
  const Scene scenes[] = {
      {"the sample track, off the road at its first bend",
       [&] {
         CurrentWorld = &track;
         auto car = Load("VQA");
         if (car) testing::PlaceOnGrid(*car, track, 0);
         return car;
       },
       [](Car& car, int t) { Drive(car, 1.0f, 0.0f, t > 120 ? 0.6f : 0.0f); }, 500,
       [](const Reached& r) { return r.offRoad && r.sliding && r.holding; }},
      {"loose ground",
       [&] {
         CurrentWorld = &gravel;
         return Ready("VQN");
       },
       launch(0.7f), 400, [](const Reached& r) { return r.loose && r.sliding; }},
      {"a flat tyre",
       [&] {
         onPad();
         auto car = Ready("VZA");
         if (car) car->wheels[1].flat = 1;
         return car;
       },
       launch(-0.5f), 400, [](const Reached& r) { return r.flat && r.sliding; }},
      {"dropped leaning: a wheel in the air",
       [&] {
         onPad();
         auto car = Ready("JN7");
         // A roll of 0.12 is about 7 degrees, enough for one side to meet the ground while the
         // other is still up.
         if (car) Drop(*car, 0.3f, 0.12f);
         return car;
       },
       launch(0.3f), 200, [](const Reached& r) { return r.inAir; }},
      {"on its side: a hub against the ground",
       [&] {
         onPad();
         auto car = Ready("ZK2");
         if (car) Drop(*car, 0.6f, 1.35f);
         return car;
       },
       [](Car& car, int) { Drive(car, 0.5f, 0.0f); }, 200, [](const Reached& r) { return r.hub && r.inAir; }},
      {"a solid rear axle",
       [&] {
         onPad();
         auto car = Ready("WYL");
         // Entry 0 belongs to the rear axle and entry 1 to the front.
         if (car) car->tyreSpecs[0].solidAxle = 1;
         return car;
       },
       launch(0.8f), 400, [](const Reached& r) { return r.sliding; }},
      {"reduced physics",
       [&] {
         onPad();
         auto car = Ready("JEP");
         if (car) {
           car->reducedPhysics = 1;
           // The clutch held closed: in one step the engine is either
           // free or locked to the wheels, and the automatic clutch's
           // slip from standstill flips it between the two.
           car->autoClutch = 0;
         }
         return car;
       },
       launch(0.5f), 300, [](const Reached& r) { return r.sliding; }},
      {"a bike: two wheels on the centre line",
       [&] {
         onPad();
         // The definition is changed before the car is made from it, so the car is built with two
         // wheels. This covers the lanes with fewer wheels than they have places.
         if (!LoadChanged(1, [](content::CarDefinitionData& d) {
               d.carClass = CLASS_BIKE;
               // Copied out first, because the assignment below replaces the list they come from.
               // An x of 0 puts both on the centre line.
               const FloatVector rear = d.wheels[2], front = d.wheels[0];
               d.wheels = {{0, front.y, front.z}, {0, rear.y, rear.z}};
             })) {
           // A null car makes Compare fail the scene. The type is spelled out because both returns
           // of the lambda must have the same one.
           return std::unique_ptr<Car>();
         }
         auto car = Ready(CarCodes[1]);
         if (car) {
           EXPECT_EQ(car->wheels.size(), 2u);
         }
         return car;
       },
       launch(0.2f), 300, [](const Reached& r) { return r.sliding; }},
  };
  for (const Scene& scene : scenes) Compare(scene);
  // `track` and `gravel` are locals of this test, so the world must not point at them once it
  // ends.
  CurrentWorld = &ground;
}

// The lane operations against their scalar forms, where a careless lane
// form would differ: the operand order of min and max for a NaN and for
// zeros of both signs, and a mask that is false for a NaN.
TEST(LanesTest, MinMaxAndMasksFollowTheScalarForms) {
  const float nan = std::nanf("");
  const float values[] = {1.0f, -2.0f, 0.0f, -0.0f, nan};
  // Ordered pairs, so each two values are tried both ways round: std::min(1, NaN) is 1 but
  // std::min(NaN, 1) is NaN, and for 0.0 and -0.0 the first operand comes back.
  for (float a : values) {
    for (float b : values) {
      Lanes4 x(a), y(b);
      // Compared by bits, since NaN == NaN is false and 0.0 == -0.0 is true.
      auto same = [](float p, float q) { return memcmp(&p, &q, 4) == 0; };
      EXPECT_TRUE(same(Min(x, y)[0], std::min(a, b))) << a << " " << b;
      EXPECT_TRUE(same(Max(x, y)[0], std::max(a, b))) << a << " " << b;
      EXPECT_EQ((x > y)[0], a > b) << a << " " << b;
      // With a NaN, !(a >= b) is true while a < b is false, so the negated mask may not be
      // replaced by the opposite comparison. Every lane holds the same value, so the checks can
      // read different ones.
      EXPECT_EQ((!(x >= y))[3], !(a >= b)) << a << " " << b;
      EXPECT_TRUE(same(Select(x < y, x, y)[2], a < b ? a : b)) << a << " " << b;
    }
  }
  // The sign bit is tested because -0.0 would pass a comparison with 0.
  EXPECT_TRUE(std::signbit(Abs(Lanes4(-0.0f))[1]) == false);
  EXPECT_EQ(Abs(Lanes4(-3.5f))[0], 3.5f);
}

}  // namespace
}  // namespace qov
