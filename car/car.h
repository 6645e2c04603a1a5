// The simulated car: one rigid body (kind 1) that owns everything else a
// car is made of: engine, per-axle tyre records, wheels, controls, drive
// and aerodynamic state, body damage, race, pit and penalty state, lights
// and its model. One exists per race player. The definition reader fills
// it, ApplySetup turns the set-up into its values, and the physics world
// drives it through the eight body operations, one 0.01 s step at a time.
//
// Fields keep the order of the car's record; units in the comments.
#pragma once
#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "car/car_records.h"
#include "car/car_setup.h"
#include "car/engine.h"
#include "car/tyre_spec.h"
#include "car/wheel.h"
#include "graphics/car_colours.h"
#include "graphics/lighting.h"
#include "graphics/model_node.h"
#include "world/physics_object.h"
#include "world/track_path.h"

namespace qov {

class AreaObject;
struct CarClass;
struct CarDriver;
class MeshObject;
struct Material;
class PathFollower;
class RafRecorder;
class RimOutline;
struct CarSound;
struct RacePlayer;
struct Texture;

constexpr int CAR_MAX_WHEELS = 4;      // the packets and files hold four
constexpr int CAR_MAX_VIEW_POINTS = 4;
constexpr int CAR_NEAR_OBJECTS = 16;
constexpr int CAR_GEAR_POSITIONS = 8;  // reverse, neutral, first to sixth
constexpr int CAR_LOD_COUNT = 4;
constexpr float FUEL_DENSITY = 0.74f;  // kg per litre
// m/s: a car faster than this has left the world and is put back on its
// path; no car, here or on another computer, moves faster.
constexpr float CAR_TOP_SPEED = 200.0f;

// Car definition flags that the car code reads.
enum CarFlag : int32_t {
  CARF_SPARE_WHEEL = 0x4,
  CARF_REAR_TYRES_AS_FRONT = 0x10,
  CARF_ENGINE_ACROSS = 0x40,        // the engine block turned: reaction torque about x
  CARF_ENGINE_TORQUE_PLUS = 0x80,
  CARF_DRIVER_SEAT_MOVES = 0x100,   // a seat beside the driver
  CARF_BREAKABLE_LINKS = 0x200,
  CARF_REAR_SEATS = 0x400,          // the definition gives a rear seat position
  CARF_LINKS_TO_ANCHORS = 0x800,
  CARF_LINKS_TO_FRAME = 0x1000,
  CARF_WING_FORCE_TO_WHEELS = 0x2000,
  CARF_FRONT_POINT = 0x4000,        // the definition gives the front point value
  CARF_NO_FRONT_ANTI_ROLL = 0x8000,
  CARF_NO_REAR_ANTI_ROLL = 0x10000,
  CARF_GROUP_MASK = 0x40000,        // the definition gives a model group mask
  CARF_TANK_CAPACITY = 0x80000,     // the definition gives the tank capacity
  CARF_BUMP_FROM_REBOUND = 0x100000,
  CARF_NO_DIFFERENTIAL = 0x200000,
  CARF_COAST_AS_DRIVE = 0x400000,
  CARF_OPEN_ROOF_DRAG = 0x800000,
};

enum DriveLayout { DRIVE_REAR = 1, DRIVE_FRONT = 2, DRIVE_BOTH = 3 };

// A passenger of the mass model: seat word and position.
struct CarPassenger {
  int32_t seat = 0;
  FloatVector position;
};

class Car : public PhysicsObject {
 public:
  Car();
  ~Car() override;

  // Body operations.
  int GetKind() const override { return BODY_CAR; }
  void TestWorldObject(WorldObject* object, int upper, int front, int rear) override;
  void CollideBody(PhysicsObject* other, const FixedVector& toOther) override;
  void ClearContacts() override;
  void EndContacts() override;
  // The car step (Integrate): the controls, gears, pedals and what they
  // send; the motion of the 20 sub-steps, the origin and the tyres' heat,
  // beside other cars' in the physics world; then the marks and smoke,
  // flags, reports and progress along the track.
  void StartStep(float dt, float gravity) override;
  void PrefetchStepStart() const override;
  void StepMotion(float dt, float gravity) override;
  void FinishStep(float dt) override;
  void CollideFixed(float dt) override;
  void MoveOrigin() override;
  void ClearNearObjects() override { nearObjectCount = 0; }
  // The physics world's calls on a car: a reset the driver asked for
  // (CTL_RESET) when the car is nearly stopped, the wake behind it and
  // the wakes of cars ahead, and its race step count.
  void ServeResetRequest() override;
  // A dented body rebuilt before it is tested.
  void PrepareStep() override;
  bool GetWake(WakeShape& wake) const override;
  void AddWake(const FloatVector& airVelocity, float f) override;
  void CountRaceStep() override;
  // Listed while fewer than 16 are, below the car's predicted height plus
  // its radius, and not marked as not for cars.
  void AddNearObject(WorldObject* object) override;

  // Mass, centre of mass and inertia from the body, the sprung part and
  // the fuel in the tank.
  void UpdateMassProperties();
  // 1 when the stopped byte changed in this call (0.8 m/s to stop, 1.2 to
  // move again).
  int UpdateStoppedState();
  RacePlayer* FindRacePlayer() const;
  // Litres to fill at a pit stop: the player's fuel percentage of the
  // tank; the whole tank without a player.
  float WantedFuel(const RacePlayer* player) const;
  bool IsNearlyStopped() const { return pitWorkItem == 0 && speed < 2.0f; }
  void SetPosition(int32_t x, int32_t y, int32_t z);
  void StartTimeDisplay() { timeDisplay = 4000; }
  // Steps a car outside a race (garage and preview screens) by the
  // frame's game time, at most 100 ms of it.
  void RunToTime();
  // Stores an impact; 0 when the list is full of stronger ones.
  int AddDamageImpact(const DamageImpact& impact);
  // Mixes the car's sounds for `frames` output frames into the session's
  // buffer (sound/car_sound_update.cpp): `viewed` the listener rides in
  // this car, `inside` an in-car view, `silent` the session mutes it.
  void UpdateSound(int frames, int viewed, int inside, int silent);

  // The car step.
  // The steering input angle (rad) of a CTL_STEER value, within the
  // set-up's lock.
  float SteeringAngleFromControl(int value) const;
  // One sub-step of h seconds of the steering column.
  void StepSteering(float h);
  // The reduced physics' steering: the wheels at the target at once.
  void SetSteeringDirect();
  // Half the smaller of the node's speed and the speed cap (m/s).
  float GetSlowSpeedThreshold() const;
  // 1 while fewer than three wheels are on surface kinds 3 or 4.
  int HasFewOffRoadWheels() const;
  // Overall ratio of a gear position (0 reverse, 1 neutral, 2 first ...);
  // a position from a packet's 4-bit field beyond the list counts as the
  // last one.
  float GearRatio(int position) const;
  // The engine speed (rad/s) the driven wheels give through gear
  // `position`: their spin weighted by the axles' drive shares.
  float WheelDrivenEngineSpeed(int position) const;
  // One sub-step of the drivetrain (h = dt / 20), or the single step of
  // reduced physics: torque to the wheels, their steering, brakes and
  // tyres, and their turn back into the clutch.
  void StepDriveline(float h, int reduced, float gravity);

  // Gearbox decision and driving aids.
  // 0 stay, 1 down, 2 up.
  int DecideGearChange() const;
  void ChooseGear();
  // Brake help (through the brake-help timer) and traction help (may set
  // the throttle to 0) for the step's pedals; k is the sliding factor.
  void ApplyDrivingHelp(float k, float* brakeValue, float* throttleValue, int brakeHelpOn, int tractionHelpOn);
  // The AI's wheel-slip limiter and launch: `direction` is where the AI
  // wants to go (unit).
  void LimitWheelSlip(float k, float* brakeValue, float* throttleValue, const FloatVector& direction);

  // Aerodynamics, body damage, tyre marks and smoke.
  void StepAerodynamics();
  void ApplyDamageImpacts();
  void LayTyreMark(Wheel& w);
  void MakeTyreSmoke(Wheel& w);

  // Set-up application, repair and reset.
  void ApplySetup(int quick);
  void ApplyBrakeBalance();
  void ApplyWheelCamber(Wheel& wheel);
  void ApplyRideHeights();
  void Repair(float tyreLimit);
  void ResetAtPosition(float heading, int findGround, int moved);
  void ResetRaceState(float tyreLimit);
  void ClearTakeOverRequests() { takeOver[0] = takeOver[1] = 255; }
  void LightsOff();
  void ClearSteering();
  void ClearAeroTotals();
  void ClearRaceResult();
  // No wrong-way steps counted and no warning shown.
  void ClearWrongWay() {
    wrongWayCount = 0;
    wrongWay[0] = wrongWay[1] = wrongWay[2] = wrongWay[3] = 0;
  }

  // Track progress, check points and lap timing (car/track_progress.cpp,
  // car/lap_timing.cpp).
  // The end of every car step: the place on the path, check lines, the
  // wrong way, rubber, the camera filters and the recorder.
  void UpdateTrackProgress(float dt);
  // A crossed check point (1 the finish line, 2.. the splits) turned into
  // split and lap times; 1 when a split or lap was timed.
  int HandleCheckPoint(int index);
  // The session's entry for a crossed check point: a car driven here
  // times it, a car driven elsewhere only counts its laps when asked.
  void PassCheckPoint(int index, int countRemoteLaps);
  void PrepareRaceStart();
  void MarkFinished();
  void MarkSessionOver();
  void AddPenaltySeconds(int seconds) { penaltyTime += seconds * 100; }
  // 1 when a split or lap was timed within the last 12 s (in the first
  // 12 s of a lap: when a lap was ever completed).
  int HasRecentSplit() const;
  // Puts the car back on the road at a path node, turned along it.
  void PlaceAtPathNode(const PathNode& node);
  void LayRubber();

  // Pit lane, penalties and race rules (car/pit_lane.cpp).
  // One step's rules with the area under the car (null outside the pit
  // lane) and whether UpdateStoppedState changed the stopped byte; dt is
  // the race step.
  void ApplyPitLaneRules(const AreaObject* area, int stoppedChanged, float dt = 0.01f);
  // A given penalty becomes one to serve.
  void AdvancePenalty();
  // The axle's wheels get new tyres at the next repair.
  void MarkTyresChanged(int axle);
  void WrongWayPenalty();
  // The bits of the work a pit stop would do now (bit n: item n).
  int32_t PitWorkNeeded(const RacePlayer* player) const;

  // Remote cars, condition packet, race state and checksum
  // (car/remote_car.cpp, car/condition_packet.cpp, car/car_checksum.cpp).
  void ReadPositionPacket(const uint8_t packet[68], int32_t packetStep, int force);
  // This car's own position packet (car/position_packet.cpp): the three
  // state bytes (gear and indicators, look, switches) whose change sends
  // the next packet at once, and the whole 68 bytes.
  void PositionStateBytes(uint8_t out[3]) const;
  void WritePositionPacket(uint8_t out[68], uint16_t frame, uint8_t playerId) const;
  void ExtrapolateRemote();
  // More than 150 steps without a position packet: the car freezes.
  void FreezeWithoutNews();
  // One step of 0.01 s along the velocity.
  void DeadReckon();
  // The car step's share of the position packet timing: the driver's
  // inputs wear the countdown down.
  void StepActivityBudget();
  void WriteConditionPacket(uint8_t buffer[52], int playerId) const;
  void ReadConditionPacket(const uint8_t packet[52]);
  void ReadRaceState(const uint8_t record[16]);
  void WriteRaceState(uint8_t record[16]) const;
  void ChecksumState(uint32_t& carSum, uint32_t& wheelSum, uint32_t& engineSum, uint32_t& resultSum) const;
  void SendDistanceReport(const RacePlayer* player);
  // The camera's followers start at the car, at rest, looking ahead.
  void StartCameraFilters();
  // The followers one step on after the car (the start of UpdateTrackProgress).
  void StepCameraFilters(float dt);

  // Car data recorder (car/raf_recorder.cpp): armed with a file name, it
  // records the next lap from the finish line.
  void ArmRecorder(const char* name);
  void StopRecorder();

  // Set-up ranges and the tyre model switch.
  void GetTyreCompoundRange(int& low, int& high) const;
  void GetAxleValueRange(int axle, int& low, int& high) const;
  void GetAxleOffsetRange(int axle, float& low, float& high) const;
  void GetOptionBits(int& front, int& rear) const;
  float GetStaticLoad() const;
  void GetDerivedLimits(float& low, float& high) const;
  void GetSliderRanges(float& r1, float& r2, float& r3, float& r4, float& r5) const;
  void ApplyPlayerFlags(uint32_t playerFlags);
  void UpdateBodyScales();
  void Park();
  void Unpark();

  // Mass model: pass 1 mass and centre, pass 2 inertia (pass 0 draws).
  void BuildMassModel(int pass);
  struct MassBox {
    float mass;
    FloatVector centre;
    FloatVector half;  // half sides
  };
  void AddBoxMass(const MassBox& box, int pass);
  void AddRodMass(const FixedVector& a, const FixedVector& b, float massPerMetre, int pass);
  void AddSeatMass(float x, float y, float z, float scale, int pass);
  void AddDriverMass(float x, float y, float z, int pass);
  // The triangles of a body mesh as thin panels of the panel mass.
  void AddPanelMasses(const MeshObject& mesh, int pass);
  // The driver's seat, on the left for a car driven from the left.
  FloatVector DriverSeat() const { return driverLeft ? FloatVector{-driverSeat.x, driverSeat.y, driverSeat.z} : driverSeat; }

  // Lights.
  void FindLightParts(int makeMaterials);
  void FindPart(ModelNode& node, int makeMaterial, const char* const names[4], int kind, int side, CarLightGroup& g);
  void SetLight(int group, int on);
  // The step's switching of indicators, head and tail lights, brake,
  // reverse and flash lights from the controls.
  void UpdateLights();
  void ReleaseLightMeshes();
  void ClearLightMeshes();

  // Body model and damage.
  int LoadModel(const ModelNode& source);
  bool IsSkinMissing() const;
  // Unless `keepSkin`: the car's skin, when not the default, and the
  // helmet's, when not "DEFAULT", go on the race's list of skins to fetch.
  void ReloadSkin(bool keepSkin);
  // A skin fetched for this car's code and skin name is painted on it, a
  // helmet picture ("HEL") of the driver's helmet skin put on the helmet;
  // false when the pair is not this car's.
  bool TakeDownloadedSkin(const char* code, const char* skin);
  void PrepareModel(bool skinMissing, bool keepHelmet);
  void BuildLodMeshes();
  void DeformMeshes();
  void ApplySkinNames(bool useDefault);
  void ApplyColourKeys();
  void ApplyRimColourKeys();
  void RefreshModelColours();
  void BuildTyreProfiles(int rimKind);
  void BuildSpokeModels();
  void SetupNamePlate();
  void ReleaseModel(int freeTextures);
  void ClearLightParts();
  void SetDriverName(const char* name, int number);
  void SetDriverAnimationSet(const char* set);
  // The driver's pose from the steering animation of its set, made when
  // the car is first drawn; dropped with the set or the model.
  void UpdateDriverAnimation();
  void ReleaseDriverAnimation();
  void SetHelmetSkin(const char* skin, uint32_t date);
  void LoadHelmetSkin();
  void FreePartLists();
  // The wheel's axle record.
  TyreSpec& SpecOf(const Wheel& w) { return tyreSpecs[w.axle ? 1 : 0]; }
  const TyreSpec& SpecOf(const Wheel& w) const { return tyreSpecs[w.axle ? 1 : 0]; }
  // The car's first built-in set-up (the reference of the set-up ranges).
  const CarSetup& ReferenceSetup() const;

  // Drawing (car/car_draw.cpp, car/car_draw_parts.cpp,
  // car/car_wheels_draw.cpp, car/car_render_meshes.cpp, car/wheel_model.cpp).
  // Draws the car for the current camera in a draw mode (CarDrawMode);
  // answers its distance from the camera (16.16, also in outDistance),
  // 0 when it was not drawn.
  int32_t Draw(int mode, int32_t* outDistance = nullptr);
  // The transparent parts deferred to the sort tree and the name tag.
  void FinishDraw(int withBlend);
  // The car's world transform, its place relative to the camera and the
  // shading colours of the vertex lighting.
  void MakeDrawTransform(FixedTransform& out);
  // The driver posed on the steering animation; the head (bone 0) in
  // metres, car axes from the driver's place.
  FloatVector PoseDriver();
  void DrawWheels(const FixedTransform& drawTransform, int32_t detailDistance);
  void DrawSuspension(int all);
  // The garage's force view: the arrows of the wheels' contact forces and
  // of the aerodynamic elements' forces, one metre for mass x 1.6 newtons,
  // through the draw transform of the car's last draw.
  void DrawForceArrows();
  // A wheel's axle line ends (centre less and plus the tyre's width along
  // its axle) and centre, 16.16 car axes.
  void WheelArmPoints(const Wheel& w, FixedVector& inner, FixedVector& outer, FixedVector& centre) const;
  // The body, light and wheel mesh groups on the device.
  void BuildRenderMeshes();
  void ReleaseRenderMeshes();
  bool HasRenderMeshes() const;
  // The body's extents (front, rear, half width) from the lowest detail.
  void MeasureBody();
  // The driver's eye in the car when it is not posed, and the driver's
  // place (its x turned for a car driven from the other side).
  FloatVector StaticEye() const;
  FloatVector EyeOffset() const;
  int MountPointCount() const { return viewPointCount > 1 ? viewPointCount - 1 : 0; }

 private:
  // The steps of Integrate, in their order.
  bool StepRemoteLink(float dt);
  void NetworkDuties(int changed, RacePlayer* player);
  void GearsFromControls(const CarClass& row);
  void SequentialShift(const CarClass& row);
  void EngageTargetGear();
  float ClutchTarget(float dt);
  bool StartHeld() const;
  void RunCommands();
  void Pedals(float dt, float& clutch, bool held);
  void SetTurning();
  void MoveFull(float dt, float gravity, float clutch);
  void MoveReduced(float dt, float gravity, float clutch);
  void SumForces(float gravity, bool armsCurrent);
  void HeatTyres(float dt);
  void MarkAndSmoke();
  // What the motion left for the end of the step (below).
  void DoPendingWork();
  void RebuildDentedBody();
  void FlagMessages(RacePlayer* player);
  void ConditionReport(RacePlayer* player, int flatsBefore, int flatsAfter);
  void LeaveWorldBox();
  // Whether LeaveWorldBox puts the car back: below or above the world, or
  // faster than a car can go, at `carSpeed`.
  bool OutsideWorldBox(float carSpeed) const;
  void Reorthonormalise();
  int CountFlatTyres() const;
  // The drivetrain's steps.
  void DriveAxles(float axleTorque[2]) const;
  void SplitAxleTorque(int axle, float torque);
  float WheelSteerAngle(Wheel& w) const;

 public:

  // ---- The record ----
  int32_t flags = 0;      // CarFlag bits of the definition
  int32_t carClass = 0;   // 0..11
  int32_t outOfPlay = 0;  // 1: takes no further part
  char carCode[5] = {};   // 4 characters, terminated
  char engineName[5] = {};  // engine file whose sound part replaced the definition's
  int32_t spare0 = 0;
  float secondsSinceNews = 0;  // remote car: since its last position packet
  int32_t firstPacketSeen = 0;
  int32_t drivenElsewhere = 0;  // 1 for a remote car
  int32_t renderSlot = -1;      // plate and shadow slot, -1 none
  MeshGroup* bodyMeshGroup = nullptr;
  // Body mass values, without fuel (set by the mass model).
  Matrix3 bodyInertia;
  FloatVector bodyCentre;     // m, body axes
  float bodyMass = 0;         // kg
  FloatVector sprungCentre;   // m
  float sprungMass = 0;       // kg
  FloatVector filteredForce, filteredAngularVelocity;
  FloatVector wind;           // m/s: world wind plus the wake of cars ahead
  float airSpeed = 0;         // m/s
  FloatVector engineAxis;     // body axis of the engine's reaction torque
  float enginePower = 0;      // W
  float engineNetTorque = 0;  // N m
  // Wake (set by CollideFixed, combined by the physics world).
  FloatVector wakeVelocity, wakeDirection;
  float wakeHalfWidth = 0, wakeFrontReach = 0, wakeRearReach = 0, wakeWeight = 0;
  // Race fields.
  int32_t beforeFirstLine = 1;
  int32_t recorderState = 0;
  int32_t nextCheckPoint = 1;
  int32_t lineArmed = 0;
  int32_t timingFlag = 1;
  int32_t sessionActive = 1;
  int32_t bestLap = -1;           // hundredths, -1 none
  int32_t lastTime = 0;
  int32_t penaltyTime = 0;
  int32_t lapStartStep = 0;
  int32_t raceStartStep = 0;
  int32_t totalTime = 0;
  int32_t publishedTotalTime = 0;
  uint16_t lapsDone = 0;
  uint16_t lapsKnown = 0;
  // Race bytes.
  uint8_t finished = 0, resultFinal = 0, stopped = 0, pitWorkItem = 0, pitLaneState = 0, penaltyState = 0;
  uint8_t newPenalty = 0, pitLimiterKmh = 0, pitStopCount = 0, lapDone = 0;
  uint8_t takeOver[2] = {255, 255};
  uint8_t laysRubber = 0, reducedPhysics = 0;
  uint8_t modelBytes[2] = {};
  uint8_t openRoof = 0;
  uint8_t packetByte = 0;
  uint8_t blueFlags = 0, yellowFlags = 0;
  uint8_t remotePitHold = 0, pitRequestSent = 0;
  uint8_t raceSpare[2] = {};
  uint8_t startedOnGrid = 0;       // 1 placed on the grid at the race start, 0 in the pits
  int32_t pitWorkFlags = 0;
  int32_t stoppedStep = 0, pitWorkEndStep = 0;
  int32_t wrongWayCount = 0;
  int32_t timeDisplay = 0;         // ms countdown of the check point time display
  int32_t timingDisplayState = 0;  // 0, 1 or 2
  // Lap values.
  int32_t raceTimeAtLine = 0;
  int32_t lapZnopState = 0;
  int32_t splitTimes[4] = {};
  float speedAtLine = 0;
  int32_t sectorTime = 0;
  int32_t stopDuration = 0;
  float lapDistance = 0;
  float odometer = 0;            // m since the first crossing of the line
  float pathDistance = 0;
  std::unique_ptr<PathFollower> pathFollower;
  PathNode nodeCopy;             // the interpolated path node the car is at
  float lateralPosition = 0;
  int32_t lane = 0;
  int32_t backwardsBudget = 0;
  Engine engine;
  float driveshaftSpeed = 0;     // rad/s
  float fuel = 0;                // litres
  FloatVector tankHalfSize;      // m
  int32_t fuelLaps = 0;
  float fuelUsedOverLaps = 0, fuelAtLapStart = 0;
  float previousRollRate = 0;
  // Mass model places.
  FloatVector enginePosition{0, 1.5f, 0};
  FloatVector driverModelVector;
  FloatVector driverSeat;
  FloatVector rearSeat;
  FloatVector tankPosition{0, -1.5f, 0};
  FloatVector ballastPosition;
  float ballastMass = 0;
  FloatVector spareWheelPosition{0, -2.0f, 0};
  float steeringWheel[4] = {0, 6.2831853f, 0, 0.78539816f};
  float frontPoint = 0;          // m
  float panelMass = 0;           // kg per m2 of body panel
  // Mass model results.
  float engineMass = 0, tankMass = 0;
  float tankCapacity = 0;        // litres
  float suspensionMass = 0, wheelMass = 0, occupantMass = 0, emptyMass = 0;
  FloatVector firstMoment;  // kg m: sum of mass x centre of the model's shapes
  Matrix3 massTensor;       // kg m2: their inertia about the car origin
  int32_t viewPointCount = 1;
  FloatVector viewPoints[CAR_MAX_VIEW_POINTS] = {{0, 0, 0.8f}, {0, 0, 0.8f}, {0, 0, 0.8f}, {0, 0, 0.8f}};
  int32_t stepCounter = 0;
  // Steering.
  float steerAngle = 0, inputAngle = 0, steerRate = 0, inputRate = 0;
  float columnInertia = 0, columnDamping = 0, columnStiffness = 0;
  // Gear timing, s.
  float shiftTime = 0.6f, shiftTimer = 0;
  float upShiftCutTime = 0.6f, upShiftCutTimer = 0;
  float downShiftBlipTime = 0.2f, downShiftBlipTimer = 0;
  float shiftLockout = 0, brakeHelpTimer = 0;
  int32_t shiftUpLatch = 0, shiftDownLatch = 0, aiLaunchLatch = 0;
  int32_t tractionLimiter = 0;
  float tractionConstants[2] = {0.05f, 10.0f};
  CarControls controls;
  // Aerodynamic totals of the active elements.
  float dragTotal = 0, liftTotal = 0, dragAreaTotal = 0, liftAreaTotal = 0;
  std::vector<CarPartRecord> parts;
  std::vector<CarLinkRecord> links;
  std::vector<CarSetupEntry> setups;  // the definition's built-in set-ups
  int32_t setupIndex = -1;            // -1: the player's own
  CarSetup* setup = nullptr;          // the set-up in use; not owned
  int32_t optionCountdown = 0, cockpitCountdown = 0;
  uint8_t cockpitBalance = 0;
  float cockpitAntiRoll[2] = {0, 0};  // rear, front
  std::vector<CarColours> colourSets;
  CarSetup wantedSetup;               // to ask for at the next pit stop
  std::vector<CarBodyOption> bodyOptions;
  float aligningTorque = 0, aligningTorqueTotal = 0;
  float oldInputAngle = 0, newInputAngle = 0, steerTarget = 0;
  int32_t fixedGeometry = 0;
  int32_t gearCount = 7;
  float gearRatios[CAR_GEAR_POSITIONS] = {};  // 0 reverse, 1 neutral, 2.. first to sixth
  float torqueSplit = 0, finalDrive = 0;
  float halfWidth = 0;        // m: largest lateral extent of the body points
  float damageLength = 0;     // m: the wheelbase; half of it is the deepest dent
  float brake = 0, handbrake = 0;
  // The step's aerodynamic force and torque about the origin (world axes).
  FloatVector aeroForce, aeroTorque;
  AreaObject* areaUnder = nullptr;  // the area under the car this step, null outside
  // The steering angle and wheelbase the turn below was worked from.
  float turnAngle = 0, turnWheelbase = 0;
  bool turnValid = false;
  // Model.
  Object3D* modelObject = nullptr;
  std::unique_ptr<MeshObject> meshes[CAR_LOD_COUNT];
  MeshGroup* solidBatch = nullptr;
  MeshGroup* alphaBatch = nullptr;
  CarLightGroup lights[CAR_LIGHT_GROUPS];
  Material* helmetMaterials[2] = {};  // the driver's helmet picture: with the reflection, plain
  int32_t frameClock = 0, doneClock = 0;  // ms
  float speed = 0;            // m/s
  float speedCap = 200.0f;    // m/s
  FloatVector sprungCentreWithFuel;
  FloatVector angularVelocity;  // world axes
  FloatVector filteredAcceleration, gForces;
  int32_t gear = 1, targetGear = 1;  // 0 reverse, 1 neutral, 2 first ...
  int32_t lightsOn = 0, brakeLightOn = 0, reverseLightOn = 0, flashOn = 0, indicatorBits = 0, blinkTimer = 0;
  int32_t horn = 0;
  int32_t drawValues[2] = {0, -1};
  CarLightingEnvironment lighting;  // the light its meshes are drawn in
  int32_t nearObjectCount = 0;
  WorldObject* nearObjects[CAR_NEAR_OBJECTS] = {};
  float cameraFilters[4][11] = {};
  float turnRadius = 0;
  int32_t drivenWheelCount = 0;
  int32_t turnDirection = 0;  // 0 straight, 1 left, 2 right
  int32_t stepDistance = 0;   // 16.16 distance moved in the last step
  int32_t distanceToReport = 0, fuelToReport = 0;  // 16.16 metres and hundredths of a litre
  float fuelUsedStep = 0;     // litres
  int32_t wheelCount = 0;
  std::vector<Wheel> wheels;
  int32_t driveLayout = DRIVE_BOTH;
  float efficiency = 0;
  float driveShare[2] = {1, 1};  // rear, front
  float wheelbase = 0;            // m
  float axleY[2] = {0, 0};        // m: rear, front
  TyreSpec tyreSpecs[2];          // rear, front
  ModelNode model;                // the car's object model
  std::unique_ptr<RimOutline> rimOutline;
  ModelNode rimModel;             // the spoke model of the definition
  int32_t spokeCount = 0;
  CarSound* sound = nullptr;      // made and freed by the car sound
  int32_t driverModel = -1;       // -1: no driver
  int32_t driverValues[2] = {0, 0};
  CarPassenger passengers[4];
  AeroElement aero[AERO_ELEMENTS];
  uint8_t wrongWay[4] = {68, 0, 0, 0};  // last wrong-way packet about the car
  char resultText[32] = {};
  char resultDetail[64] = {};
  // Driving helps.
  int32_t upShiftCut = 0, downShiftBlip = 0, autoGears = 0, autoClutch = 0, brakeHelp = 0, tractionHelp = 0;
  // Remote link.
  int32_t activationRequest = 0, lastPacketStep = 0, remoteState = 0, activityCountdown = 0, activityRate = 0;
  uint8_t lastPacket[68] = {};
  // Car data recorder: the file name armed and the recording under way.
  char recorderName[33] = {};
  std::unique_ptr<RafRecorder> recorder;
  int32_t impactCount = 0;
  int32_t meshRebuild = 0;
  DamageImpact impacts[MAX_DAMAGE_IMPACTS];
  // The car step between its parts: how far it goes, and what the start
  // found for the rest.
  enum : uint8_t { STEP_STOPS, STEP_MOVES, STEP_MOVED };
  uint8_t stepStage = STEP_STOPS;
  int32_t stepFlatsBefore = 0;
  float stepClutch = 0;
  // The motion has stepped the camera's followers already (only drawing
  // reads them, and nothing before the end of the step moves the car).
  uint8_t stepCameraDone = 0;
  RacePlayer* stepPlayer = nullptr;
  // What the motion, stepped beside other cars' motions, leaves for the
  // end of the step on the world's own thread: packets, and the dents.
  std::vector<std::array<uint8_t, 8>> pendingDamagePackets;
  uint8_t pendingDents = 0;
  uint8_t pendingDistanceReport = 0;
  uint8_t pendingDistancePacket[4] = {};  // a distance report
  std::vector<FloatVector> restPoints;  // every body contact point as built
  std::unique_ptr<MeshObject> damagedMeshes[3][CAR_LOD_COUNT];

  // Values the set-up application and drawing use that the record does not
  // place: the definition's.
  int32_t modelGroupMask = -1;
  int32_t driverLeft = 0;        // the driver sits on the left
  char plateText[9] = {};
  char skinName[17] = {};
  char defaultSkin[17] = "DEFAULT";
  char helmetSkin[17] = {};
  uint32_t helmetSkinTime = 0;
  uint32_t skinPictureTime = 0;
  char driverName[17] = {};
  int32_t driverNumber = 0;
  char animationSet[9] = {};
  CarColours colours;            // the set in use
  int32_t colourIndex = -1;
  float bodyScales[3] = {1, 1, 1};  // body scale factor and the two values scaled by it
  float sizeValue = 0;           // m: the larger of the body's half length and half width
  // The undamaged model of every level: vertices, normals, triangle
  // normals and the children's places.
  struct SavedMesh {
    std::vector<FixedVector> positions, normals, triangleNormals, children;
  };
  SavedMesh savedMeshes[CAR_LOD_COUNT];
  bool savedModel = false;
  int32_t lightParts[12] = {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1};

  // Drawing state, kept between frames.
  struct NameTag {
    char text[96] = {};     // empty: no tag this frame
    char extra[96] = {};    // the extra text after the name, empty for none
    uint32_t colour = 0;    // 0xAARRGGBB
    uint8_t mirrored = 0;
    float right = 0, up = 0, depth = 0;  // m, camera axes
    int32_t lagState = 0;   // -1 never tagged, 0 normal, else lagging
    float lagValue = 0;
  } tag;
  uint8_t visible = 1;
  uint8_t drawnThisFrame = 0;
  uint8_t castsShadow = 0;
  uint8_t shadeBlob = 0;
  uint8_t nearView = 0;
  float blobPosition[3] = {0, 0, 0};  // m
  float blobDarkness = 0;
  float shadowLight[3] = {0, 0, 0};   // m: where the light of its projected shadow stands
  float shadowHeight = 0;             // m: the ground its shadow falls on
  int32_t shadowPartMask = 0;         // level + 1, bit 0x100: the wheels cast too
  Matrix4 worldMatrix;                // rows: the car's axes, then its position in m
  FixedTransform worldTransform;      // 16.16
  FixedTransform drawTransform;       // relative to the camera
  float lightMapU = 0.5f, lightMapV = 0.5f;  // across and along the path, 0..1
  int32_t sortKey = -1;               // level whose transparent parts wait in the sort tree
  int32_t detailLevel = -1;           // of the last draw, -1 when not drawn
  float frontY = 0, rearY = 0;        // m: body extents along the car
  int32_t renderGeneration = -1;      // MeshGroupGeneration the groups were built under
  int32_t renderNumber = -1;          // names the groups
  MeshGroup* wheelGroup = nullptr;    // part n: axle n's tyre
  int32_t tyreProfileLevel = 0;
  std::unique_ptr<CarDriver> driver;
};

// Drive layout the car's class gives, or the car's own.
int EffectiveDriveLayout(const Car& car);
// step x (whole part of value / step + 1): a value on a step moves to the
// next one.
float RoundUpToStep(float value, float step);
// Half the span (m) of a model part: its points' largest distance from
// the centre plane.
float PartHalfWidth(const ModelNode& part);


}  // namespace qov
