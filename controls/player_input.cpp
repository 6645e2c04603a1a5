#include "controls/player_input.h"

#include <algorithm>
#include <cmath>

#include "car/car.h"
#include "car/car_class.h"
#include "controls/control_functions.h"
#include "controls/controllers.h"
#include "controls/head_tracking.h"
#include "core/config.h"
#include "core/debug_log.h"
#include "core/device_caps.h"
#include "core/display.h"
#include "core/frame_clock.h"
#include "core/input_state.h"
#include "core/player_profile.h"
#include "core/rounding.h"
#include "graphics/gfx_services.h"
#include "graphics/custom_view.h"
#include "net/net_services.h"
#include "session/game_session.h"
#include "ui/screen.h"

namespace qov {

namespace {

constexpr float PI = 3.14159265f;
// Radians a frame's steering may lead the car's own wheel angle by, per
// second: the keyboard cannot turn the wheel faster than a hand would.
constexpr float KEYBOARD_STEER_LEAD = 1.6f;
// Fraction of pedal travel at its rest end read as nothing.
constexpr float PEDAL_DEAD_BAND = 0.05f;
// Degrees per second of the zoom keys, and the driver's view limits.
constexpr float ZOOM_RATE = 40.0f;
constexpr float FOV_MIN = 40.0f, FOV_MAX = 120.0f;
// Frames without new head-tracking data after which it counts as failed.

float Clamp(float v, float low, float high) { return v < low ? low : v > high ? high : v; }

bool OwnerHasChild(const GameSession& session) { return session.owner && session.owner->child; }

// The set-up's steering lock (whole degrees 9..45 once validated) in rad.
float SteeringLock(const Car& car) {
  const CarSetup defaults;
  const CarSetup& setup = car.setup ? *car.setup : defaults;
  return setup.steerLock * PI / 180.0f;
}

// The head-tracking device's data of this frame: the in-car view's look
// angles follow it while it is fresh. A reading that fails closes the
// client; one with a non-zero status is stale at once; one with the last
// frame's signature counts a stale frame.
void ReadHeadTracking(HeadTrackingState& state) {
  HeadTrackingData data;
  if (TrackIrGetData(&data) != 0) {
    WriteDebugLog("TrackIR : could not get data");
    CloseTrackIR();
    return;
  }
  state.status = data.status;
  state.signature = data.frameSignature;
  state.word = data.word;
  if (data.status != 0) {
    state.staleFrames = HEAD_TRACKING_STALE;
    return;
  }
  if (data.frameSignature == state.lastSignature) {
    if (state.staleFrames < HEAD_TRACKING_STALE) state.staleFrames++;
    return;
  }
  state.lastSignature = data.frameSignature;
  state.staleFrames = 0;
  state.roll = data.roll;
  state.pitch = data.pitch;
  state.yaw = data.yaw;
}

// Moves `value` toward `target` by at most `step`.
float MoveToward(float value, float target, float step) {
  if (value < target) return std::min(value + step, target);
  return std::max(value - step, target);
}

// A one-press latch: the word is set on the frame the control goes down.
int LatchedPress(int down, int32_t& latch) {
  if (!down) {
    latch = 0;
    return 0;
  }
  if (latch) return 0;
  latch = 1;
  return 1;
}

// The steering window of slide help: the drift angle of the velocity
// against the car's heading, widened by the grip of the wheels.
struct SteerWindow {
  float upper, lower, centre;
};

SteerWindow SlideHelpWindow(const Car& car, float lock) {
  SteerWindow plain{lock, -lock, 0};
  FloatVector f = Rotate(car.orientation, FloatVector{0, 1, 0});
  const FloatVector& v = car.velocity;
  float forwardSpeed = f.x * v.x + f.y * v.y + f.z * v.z;
  // The slide is that of the centre of mass: the body origin's velocity
  // without the part the yaw adds about it (yaw rate x the centre's offset
  // from the origin), which would read a turn as a slide.
  const FloatVector c = Rotate(car.orientation, car.centreOfMass);
  const float yaw = car.angularVelocity.z;
  const float vx = v.x - yaw * c.y, vy = v.y + yaw * c.x;
  float horizontal = vx * vx + vy * vy;
  if (horizontal < 1.0f || forwardSpeed < 1.0f) return plain;
  float s = (f.x * vy - f.y * vx) / std::sqrt(horizontal);
  float drift = (s >= -1.0f && s <= 1.0f) ? std::asin(s) : 0.0f;
  float grip = 0;
  for (const Wheel& w : car.wheels) {
    if (w.groundContact && w.ground.grip > grip) grip = w.ground.grip;
  }
  float a = std::atan(grip) * KbLimitMul;
  SteerWindow window{std::max(drift + a, a), std::min(-a, drift - a), drift * 0.5f};
  if (forwardSpeed < 9.0f) {
    // Toward the plain window at walking pace, where there is no slide.
    float g = (forwardSpeed - 1.0f) * 0.125f;
    window.centre *= g;
    window.upper = (window.upper - lock) * g + lock;
    window.lower = (window.lower + lock) * g - lock;
  }
  return window;
}

// Keyboard steering: a kept wheel angle that moves toward its target at
// the configured rates. Returns the steering value -1..1.
float KeyboardSteering(GameSession& session, Car& car, float dt) {
  int keys = OwnerHasChild(session) ? 0 : 1;
  int left = IsControlDown(KAC_KBS_L, keys), right = IsControlDown(KAC_KBS_R, keys);
  float lock = SteeringLock(car);
  SteerWindow window{lock, -lock, 0};
  if (SteerKb == 2) window = SlideHelpWindow(car, lock);
  if (!(left && right)) {
    float target = 0, rate = KbReturnRate;
    if (left) {
      target = window.upper - window.centre;
      rate = KbSteerRate;
    } else if (right) {
      target = window.lower - window.centre;
      rate = KbSteerRate;
    }
    if (IsControlDown(KAC_KBS_FAST, 1)) rate *= KbFastMul;
    if (IsControlDown(KAC_KBS_SLOW, 1)) rate *= KbSlowMul;
    float r = SpeedSteerReductionKb;
    if (r != 0) rate *= (1 - r) + r / (car.speed / HalfReduceSpeedKb + 1);
    session.keyboardSteerAngle = MoveToward(session.keyboardSteerAngle, target, rate * dt);
  }
  float lead = KEYBOARD_STEER_LEAD * dt;
  float angle = Clamp(window.centre + session.keyboardSteerAngle, car.steerAngle - lead, car.steerAngle + lead);
  return Clamp(-(angle / lock), -1, 1);
}

// Mouse or steering axis, smoothed, reduced with speed and shaped.
float PointerSteering(GameSession& session, Car& car, float value, bool mouse) {
  session.smoothedSteer = SteerSmooth * session.smoothedSteer + (1 - SteerSmooth) * value;
  float s = session.smoothedSteer;
  float r = SpeedSteerReductionWm;
  if (r != 0) s *= (1 - r) + r / (car.speed / HalfReduceSpeedWm + 1);
  if (mouse) return CubicBlend(s, MouseNonLinear);
  float c = TurnCompensation;
  if (c == 0) return s;
  // A wheel that turns further than the car's lock reaches full lock
  // early; one that turns less is bent so that its middle stays fine.
  float lockToLock = SteeringLock(car) * 114.59155f;
  float w = WheelTurn;
  if (lockToLock <= w) {
    float k = lockToLock / w;
    return Clamp(s, -k, k) / k;
  }
  return CubicBlend(s, (1 - w / lockToLock) * c);
}

uint16_t SteeringWord(float value) {
  int32_t word = Rounded(value * 32767.0) + 0x8000;
  return static_cast<uint16_t>(std::clamp(word, 1, 65535));
}

// A pedal from its key or its axis, kept between frames.
uint16_t RampPedal(GameSession& session, float& kept, int function, bool keys, float axis, bool jumps, float dt) {
  if (session.startCover || !session.ownCar) return 0;
  if (keys) {
    int down = IsControlDown(function, OwnerHasChild(session) ? 0 : 1);
    if (down) {
      kept = jumps ? 1.0f : std::min(kept + ThrBrkRate * dt, 1.0f);
    } else {
      kept = std::max(kept - ThrBrkRate * dt, 0.0f);
    }
  } else {
    kept = Clamp((axis - PEDAL_DEAD_BAND) / (1 - 2 * PEDAL_DEAD_BAND), 0, 1);
  }
  return static_cast<uint16_t>(Rounded(kept * 65535.0));
}

int ReadHornOrFlash(GameSession& session, int function) {
  bool child = OwnerHasChild(session);
  if (ControlType == 0 && child) return 0;
  return IsControlDown(function, !child && !ShiftHeld ? 1 : 0);
}

float LookAngleOf(GameSession& session) {
  float width = static_cast<float>(DisplayWidth);
  switch (SteerLook) {
    case 0:
      if (TrackIrState == TRACKIR_RUNNING) {
        if (session.headTracking.staleFrames >= HEAD_TRACKING_STALE) return session.lookTarget;
        return Clamp(session.headTracking.yaw / 16383.0f, -1, 1) * PI;
      }
      if (AxisBinding[AXIS_LOOK] == -1) {
        if (ViewMode == 4 && session.lookTarget == -InCarHeadAngle(4)) return 0;
        return session.lookTarget;
      }
      if (AxisBinding[AXIS_LOOK_PITCH] == -1 && AxisBinding[AXIS_LOOK_ROLL] == -1) {
        return Clamp(session.lookAngle - ControllerInputs.look, -1, 1) * PI;
      }
      return Clamp(-ControllerInputs.look, -1, 1) * PI;
    case 1:
      return session.lookAngle;
    default:
      if (!session.cursorHidden || width <= 0) return 0;
      return CubicBlend(Clamp(-(2 / width) * (Mouse.x - width / 2) * SteerLookAmount, -1, 1), SteerLookReduce) * PI +
             session.lookAngle;
  }
}

void Zoom(GameSession& session, float dt) {
  float& fov = GfxTripleScreen ? WideFov : DriverFov;
  bool changed = false;
  if (IsControlDown(KAC_ZOOM_IN, session.keyboardDriving)) {
    fov = std::max(fov - ZOOM_RATE * dt, FOV_MIN);
    changed = true;
  }
  if (IsControlDown(KAC_ZOOM_OUT, session.keyboardDriving)) {
    fov = std::min(fov + ZOOM_RATE * dt, FOV_MAX);
    changed = true;
  }
  if (changed) SetFieldOfViewFactor();
}

// Horn and flash changes go to the other players as game packets.
void SendHornAndFlash(GameSession& session) {
  if (!NetworkGame || MultiplayerReplayPlaying) return;
  int horn = session.controls[CTL_HORN];
  if (horn != session.hornSent) {
    uint8_t packet[4] = {30, static_cast<uint8_t>(horn), 0, 0};
    QueueGamePacket(packet, sizeof packet);
    session.hornSent = horn;
    session.hornChanged = 1;
  }
  int flash = session.controls[CTL_FLASH] ? 1 : 0;
  if (flash != session.flashSent) {
    uint8_t packet[4] = {31, static_cast<uint8_t>(flash), 0, 0};
    QueueGamePacket(packet, sizeof packet);
    session.flashSent = flash;
    session.flashChanged = 1;
  }
}

}  // namespace

float CubicBlend(float a, float b) { return b != 0 ? b * a * a * a + a * (1 - b) : a; }

uint16_t ReadSteering(GameSession& session, float dt) {
  if (session.startCover || !session.ownCar) return STEER_CENTRE;
  Car& car = *session.ownCar;
  if (ControlType == 0 && SteerKb != 0) return SteeringWord(KeyboardSteering(session, car, dt));
  if (ControlType == 0) {
    if (OwnerHasChild(session)) return STEER_CENTRE;
    float value = 0;
    if (DisplayWidth > 0) {
      float width = static_cast<float>(DisplayWidth);
      float x = Clamp(static_cast<float>(Mouse.x), 0, width - 1);
      value = (2 / width) * (x - width / 2);
    }
    return SteeringWord(PointerSteering(session, car, value, true));
  }
  return SteeringWord(PointerSteering(session, car, ControllerInputs.steer, false));
}

uint16_t RampThrottle(GameSession& session, float dt) {
  bool keys = ControlType == 0 || DualAxis == 2;
  return RampPedal(session, session.pedalThrottle, KAC_ACCEL, keys, ControllerInputs.throttle, false, dt);
}

uint16_t RampBrake(GameSession& session, float dt) {
  bool keys = ControlType == 0 || DualAxis == 2;
  return RampPedal(session, session.pedalBrake, KAC_BRAKE, keys, ControllerInputs.brake, false, dt);
}

uint16_t RampClutch(GameSession& session, float dt) {
  bool keys = ControlType == 0 || ButtonClutch;
  return RampPedal(session, session.pedalClutch, KAC_CLUTCH, keys, ControllerInputs.clutch, true, dt);
}

uint16_t RampHandbrake(GameSession& session, float dt) {
  bool keys = ControlType == 0 || ButtonHandbrake;
  return RampPedal(session, session.pedalHandbrake, KAC_HANDBRAKE, keys, ControllerInputs.handbrake, false, dt);
}

int ReadHorn(GameSession& session) { return ReadHornOrFlash(session, KAC_HORN); }
int ReadFlash(GameSession& session) { return ReadHornOrFlash(session, KAC_FLASH); }

int ReadGearButtons(GameSession& session) {
  if (ControlType == 0 || PlayerProfile.shiftType != 2) return NO_GEAR_LEVER;
  const Car* car = session.ownCar;
  int top = car ? car->gearCount - 1 : 2;
  int reverse = car && GetCarClass(car->carClass).noReverse ? 1 : 0;
  if (IsControlDown(KAC_REVERSE, session.keyboardDriving)) return reverse;
  for (int n = 1; n <= 7; n++) {
    if (IsControlDown(KAC_G1 + n - 1, session.keyboardDriving)) return std::min(n + 1, top);
  }
  return 1;
}

int ReadLookDirection(GameSession& session) {
  if (!session.ownCar || session.viewedCar != session.ownCar) return 0;
  float angle = LookAngleOf(session);
  if (angle < -PI / 4) return angle >= -3 * PI / 4 ? 6 : 7;
  if (angle > PI / 4) return angle > 3 * PI / 4 ? 5 : 4;
  return 0;
}

void ReadPlayerControls(GameSession& session) {
  float dt = FrameGameMs * 0.001f;
  ReadGameControllers();
  CarControls& c = session.controls;
  const CarControls& pending = session.pendingCommands;
  int keys = session.keyboardDriving;
  c[CTL_STEER] = ReadSteering(session, dt);
  c[CTL_THROTTLE] = RampThrottle(session, dt);
  c[CTL_BRAKE] = RampBrake(session, dt);
  c[CTL_SHIFT_UP] = static_cast<uint16_t>(IsControlDown(KAC_CH_UP, keys));
  c[CTL_SHIFT_DOWN] = static_cast<uint16_t>(IsControlDown(KAC_CH_DOWN, keys));
  c[CTL_IGNITION] = pending[CTL_IGNITION];
  int reset = LatchedPress(IsControlDown(KAC_RESET, keys), session.resetLatch);
  c[CTL_RESET] = static_cast<uint16_t>(reset && session.ownCar && session.ownCar->IsNearlyStopped() ? 1 : 0);
  int limiter = LatchedPress(IsControlDown(KAC_PITSPEED, keys), session.pitLimiterLatch);
  c[CTL_PIT_LIMITER] = static_cast<uint16_t>(limiter && session.ownCar ? 1 : 0);
  c[CTL_LIGHTS] = pending[CTL_LIGHTS];
  c[CTL_AUTO_GEARS] = pending[CTL_AUTO_GEARS];
  c[CTL_CLUTCH] = RampClutch(session, dt);
  c[CTL_HANDBRAKE] = RampHandbrake(session, dt);
  c[CTL_INDICATORS] = pending[CTL_INDICATORS];
  c[CTL_GEAR] = static_cast<uint16_t>(ReadGearButtons(session));
  if (SteerLook == 0 && TrackIrState == TRACKIR_RUNNING) ReadHeadTracking(session.headTracking);
  c[CTL_LOOK] = static_cast<uint16_t>(ReadLookDirection(session));
  Zoom(session, dt);
  c[CTL_HORN] = static_cast<uint16_t>(ReadHorn(session) ? PlayerProfile.hornNumber + 1 : 0);
  c[CTL_FLASH] = static_cast<uint16_t>(ReadFlash(session));
  SendHornAndFlash(session);
  session.pendingCommands.Clear();
}

}  // namespace qov
