/*
 * Turns a camera placement into the matrices, view planes and device state used for drawing, and
 * moves that placement smoothly or by hand. BuildViewMatrix derives CameraMatrix from backVector
 * and then runs SetViewport, which takes the rest from that matrix and writes to CurrentCamera.
 * The keyboard and mouse handlers change the position, the angles or the overhead distance.
 * PlanCameraMotion makes backVector from the angles and starts CameraChannels towards the new
 * placement; StepCameraMotion followed by SetCameraPlacement then carries the camera there frame
 * by frame.
 */
#include "graphics/camera.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "core/config.h"
#include "core/rounding.h"
#include "core/safe_round.h"
#include "graphics/gfx_device.h"
#include "graphics/mesh_lit_batch.h"
#include "graphics/transforms.h"

namespace qov {

FixedCamera DefaultCamera;
FixedCamera* CurrentCamera = nullptr;
FixedMatrix CameraMatrix;
Matrix4 CameraViewMatrix = [] {
  Matrix4 m;
  m.Identity();
  return m;
}();
QuarterPixelRect ClipRect;
FixedVector ViewPlanes[4];
int32_t OrthoZoom = 0;
float LightDirectionInView[3] = {0, 0, 1}, SunDirectionInView[3] = {0, 0, 1};
int32_t NearDistance = 0x4000;       // 0.25 m
int32_t FarDistance = 8192 * 65536;  // 8192 m
FixedVector WorldVector;
float TrackViewDistance = 0;
int FreeCameraMode = 0;
int SessionFreeView = 0;
int CameraViewOption = 0;
float OverheadViewDistance = 200.0f;
const uint8_t* UserViewVisibility = nullptr;
int UserViewVisibilityBit = 0;
SmoothMotion CameraChannels[6];

namespace {

constexpr float FIXED = 65536.0f;
// The look never reaches straight up or down: about 85 degrees.
constexpr int PITCH_LIMIT = 15474;
// The high free camera looks down at least 45 degrees.
constexpr int HIGH_CAMERA_PITCH = 8192;

// The placement the last plan heads for, exact in 16.16: a channel that
// has arrived puts its component there, not its float's rounding.
FixedVector plannedPosition, plannedBack;

// Rows of a matrix times a vector, 16.16 with 64-bit products.
FixedVector Turn(const FixedMatrix& m, const FixedVector& v) {
  FixedVector out;
  FixedMatrix::Rotate(m, v, out);
  return out;
}

void ToFloats(const FixedVector& v, float out[3]) {
  out[0] = static_cast<float>(v.x) / FIXED;
  out[1] = static_cast<float>(v.y) / FIXED;
  out[2] = static_cast<float>(v.z) / FIXED;
}

// A plane normal scaled to unit length (16.16).
FixedVector UnitNormal(int32_t x, int32_t y, int32_t z) {
  FixedVector v{x, y, z};
  FixedVector::Normalise(v);
  return v;
}

float Component(const FixedVector& v, int i) { return static_cast<float>(i == 0 ? v.x : i == 1 ? v.y : v.z) / FIXED; }

int32_t ToFixed(float metres) { return Rounded(static_cast<double>(metres) * 65536.0); }

// Reads three neighbouring channels as one 16.16 vector, from 0 for the position or 3 for
// backVector; targets picks where they are heading instead of where they stand.
FixedVector FixedFromChannels(int first, bool targets) {
  FixedVector v;
  int32_t* out[3] = {&v.x, &v.y, &v.z};
  for (int i = 0; i < 3; ++i) {
    const SmoothMotion& m = CameraChannels[first + i];
    *out[i] = ToFixed(targets ? m.target : m.value);
  }
  return v;
}

// A channel that has arrived stands exactly where the plan said.
FixedVector PlacementFromChannels(int first, const FixedVector& planned) {
  FixedVector v = FixedFromChannels(first, false);
  int32_t* out[3] = {&v.x, &v.y, &v.z};
  const int32_t exact[3] = {planned.x, planned.y, planned.z};
  for (int i = 0; i < 3; ++i) {
    const SmoothMotion& m = CameraChannels[first + i];
    // Each axis is judged alone, since one can arrive before another. At 5000 m neighbouring
    // floats lie 32 units of 16.16 apart, so the float alone could be 16 units off.
    if (m.elapsed >= m.duration && m.value == m.target) *out[i] = exact[i];
  }
  return v;
}

void NormaliseBack(FixedVector& back) {
  if (FixedVector::Normalise(back) == 0) back = {0, 65536, 0};
}

// The horizontal unit direction of the heading: where the camera's back
// points when it looks straight down.
void HeadingDirection(uint16_t heading, int32_t* nx, int32_t* ny) {
  *nx = -SinOf(heading);
  *ny = CosOf(heading);
}

}  // namespace

// Heading and pitch take their defaults whatever backVector is given, and SetDirectionFromAngles
// later replaces backVector from them. CurrentCamera keeps the pointer, so the record must outlive
// that use.
void FixedCamera::Init(FixedCamera* camera, const FixedVector& position, const FixedVector& backVector,
                       int32_t zoom, int32_t viewOption, const FixedVector& lightDirection) {
  *camera = FixedCamera();
  camera->position = position;
  camera->backVector = backVector;
  NormaliseBack(camera->backVector);
  camera->zoom = zoom;
  camera->halfZoom = static_cast<float>(zoom) / FIXED / 2.0f;
  camera->viewOption = viewOption;
  FixedVector::NormaliseTo(lightDirection, camera->lightDirection);
  camera->sunColour = SunColour;
  camera->worldVector = WorldVector;
  CurrentCamera = camera;
}

// Scales the sun's channels by the intensity in 16.16: red 200 at intensity 0.5 gives s = 32768
// and sunRed = 100.
void FixedCamera::UpdateLighting() {
  sunColour = SunColour;
  int32_t s = Rounded(static_cast<double>(SunIntensity) * 65536.0);
  sunRed = Low32((int64_t{sunColour.red} * s) >> 16);
  sunGreen = Low32((int64_t{sunColour.green} * s) >> 16);
  sunBlue = Low32((int64_t{sunColour.blue} * s) >> 16);
  secondRed = secondColour.red;
  secondGreen = secondColour.green;
  secondBlue = secondColour.blue;
  // The shading levels of the vertex lighting: the ground's ambient, and
  // what a face turned straight up gets from the sky on top of it. 200 of
  // a colour channel is full light.
  const int ambient[3] = {ambientColour.red, ambientColour.green, ambientColour.blue};
  const int second[3] = {secondRed, secondGreen, secondBlue};
  for (int i = 0; i < 3; ++i) {
    // Ambient 100 becomes 127, and values above 200 stop at 255 so that the byte cannot wrap.
    // Second 160 over ambient 100 gives a sky factor of 76.
    Shading.ambient[i] = static_cast<uint8_t>(std::min(255, ambient[i] * 255 / 200));
    Shading.skyFactor[i] = (second[i] - ambient[i]) * 255 / 200;
  }
  WorldSun.colour[0] = sunRed;
  WorldSun.colour[1] = sunGreen;
  WorldSun.colour[2] = sunBlue;
}

// This record must be CurrentCamera: SetFullViewport writes centreY and pixelsPerUnit there, and
// the horizon, worked out after it, reads them from this one.
void FixedCamera::BuildViewMatrix() {
  const int32_t x = backVector.x, y = backVector.y, z = backVector.z;
  const int32_t h = IntLength2D(x, y);
  int32_t nx, ny;
  if (h > 0) {
    nx = Low32(int64_t{x} * 65536 / h);
    ny = Low32(int64_t{y} * 65536 / h);
  } else {
    // Straight down (or up): the picture's up is the heading.
    HeadingDirection(heading, &nx, &ny);
  }
  // The right row is level, so the picture never rolls. The third row is minus backVector, because
  // nx times h gives x back.
  CameraMatrix.Set(-ny, nx, 0, -FixedMul(nx, z), -FixedMul(ny, z), h, -FixedMul(nx, h), -FixedMul(ny, h), -z);
  SetFullViewport();
  // The horizon: where a horizontal direction straight ahead meets the
  // screen.
  FixedVector ahead = Turn(CameraMatrix, FixedVector{-x, -y, 0});
  // Looking 45 degrees down, ahead.y equals ahead.z; with centreY 384 and pixelsPerUnit 1024 the
  // horizon is row -640, above the screen. Straight down or up, ahead.z is 0 and cannot divide.
  if (ahead.z > 0) {
    horizonY = Low32(centreY - int64_t{ahead.y} * pixelsPerUnit / ahead.z);
  } else {
    horizonY = z > 0 ? -32768 : 32767;  // looking straight down: far above the picture
  }
}

// Turns the +y axis by pitch and heading to get backVector; CameraMatrix and the device view stay
// as they were until BuildViewMatrix runs.
void FixedCamera::SetDirectionFromAngles() {
  viewOption = CameraViewOption;
  FixedMatrix turn;
  turn.SetRotationZX(heading, static_cast<uint32_t>(static_cast<int32_t>(pitch)) & 0xFFFFu);
  backVector = Turn(turn, FixedVector{0, 65536, 0});
}

void SetFullViewport() { SetViewport(0, 0, GfxScreenWidth, GfxScreenHeight, GfxScreenWidth / 2, GfxScreenHeight / 2); }

// Scales depths from ProjectionNear..ProjectionFar to 0..1: near 0 and far 1024 put depth 512 at
// 0.5. A zero extent gets a scale of 1 instead of a division by zero.
void SetOrthoProjection(float scale) {
  const float width = ProjectionZoom * scale;
  const float height = GfxScreenWidth > 0 ? width * static_cast<float>(GfxScreenHeight) / static_cast<float>(GfxScreenWidth)
                                          : width;
  Matrix4 m;
  m.Identity();
  m.m[0][0] = width != 0.0f ? 2.0f / width : 1.0f;
  m.m[1][1] = height != 0.0f ? 2.0f / height : 1.0f;
  const float depth = ProjectionFar - ProjectionNear;
  m.m[2][2] = depth != 0.0f ? 1.0f / depth : 1.0f;
  m.m[3][2] = depth != 0.0f ? -ProjectionNear / depth : 0.0f;
  GfxSetProjectionMatrix(m);
}

// CameraMatrix must already match the camera. In perspective the device rectangle keeps the given
// size but is centred on (cx, cy), where the view axis lies; the given edges go into ClipRect and
// the view planes.
void SetViewport(int left, int top, int right, int bottom, int cx, int cy) {
  FixedCamera* camera = CurrentCamera;
  if (!camera) return;
  const int w = std::max(right - left, 1), h = std::max(bottom - top, 1);
  const float zoomOption = ViewScaleFactor > 0.0f ? ViewScaleFactor : 1.0f;
  if (OrthoZoom == 0) {
    GfxSetViewport(cx - w / 2, cy - h / 2, w, h);
    const float far = TrackViewDistance > 0.0f ? TrackViewDistance + 64.0f : 8192.0f;
    GfxSetProjection(zoomOption, 0.25f / zoomOption, far);
  } else {
    GfxSetViewport(0, 0, 0, 0);
    GfxSetProjection(2.0f, 0.0f, 1024.0f);
    SetOrthoProjection(static_cast<float>(OrthoZoom) / FIXED);
  }
  camera->centreX = cx;
  camera->centreY = cy;
  // Replaces the zoom the record had. At scale 1 and 1024 x 768 pixels, zoom is 65536,
  // zoomVertical 49152 and pixelsPerUnit 1024.
  camera->zoom = ToFixed(zoomOption);
  camera->zoomVertical = Low32(int64_t{camera->zoom} * h / w);
  camera->halfZoom = zoomOption / 2.0f;
  camera->pixelsPerUnit = Low32(int64_t{w} * 65536 / std::max(camera->zoom, 1));
  ClipRect = {left * 4, right * 4 - 1, top * 4, bottom * 4 - 1};

  camera->lightDirectionInView = Turn(CameraMatrix, camera->lightDirection);
  camera->sunDirectionInView = Turn(CameraMatrix, WorldSun.direction);
  ToFloats(camera->lightDirectionInView, LightDirectionInView);
  ToFloats(camera->sunDirectionInView, SunDirectionInView);
  camera->upInView = Turn(CameraMatrix, FixedVector{0, 0, 65536});
  // The eye looks along +z in camera axes: the half direction lies between
  // the light and the way back to the eye.
  FixedVector half = camera->lightDirectionInView - FixedVector{0, 0, 65536};
  // A light straight ahead of the eye cancels the way back and leaves no half direction, so the
  // way back itself is used.
  if (FixedVector::Normalise(half) == 0) half = {0, 0, -65536};
  camera->halfDirectionInView = half;

  const int32_t zoom = camera->zoom, zoomV = camera->zoomVertical;
  // Each normal follows its own edge, so an off-centre axis gives uneven planes. With zoom 65536,
  // left 0, cx 512 and w 1024 the left one starts as (65536, 0, 32768): points with x = -z / 2 lie
  // on that plane.
  ViewPlanes[0] = UnitNormal(65536, 0, Low32(int64_t{zoom} * (cx - left) / w));
  ViewPlanes[1] = UnitNormal(-65536, 0, Low32(int64_t{zoom} * (right - cx) / w));
  ViewPlanes[2] = UnitNormal(0, 65536, Low32(int64_t{zoomV} * (bottom - cy) / h));
  ViewPlanes[3] = UnitNormal(0, -65536, Low32(int64_t{zoomV} * (cy - top) / h));

  // The view matrix: the camera's rows become columns, the eye at the
  // origin; the overhead view stands 128 m back so that nothing below it
  // is cut by the near plane.
  Matrix4 view;
  view.Identity();
  for (int r = 0; r < 3; ++r) {
    float t = 0.0f;
    for (int c = 0; c < 3; ++c) {
      view.m[c][r] = static_cast<float>(CameraMatrix.m[r][c]) / FIXED;
      t -= Component(camera->position, c) * view.m[c][r];
    }
    view.m[3][r] = t;
  }
  if (OrthoZoom != 0) view.m[3][2] += 128.0f;
  CameraViewMatrix = view;
  GfxSetViewMatrix(&view);
  GfxResetTransforms();
}

// Divides by depth times halfZoom, half the view's width there: with halfZoom 0.5, a point 10 m
// ahead and 2.5 m to the right gives x = 0.5. y is negated because camera axes count upwards and
// screen units downwards.
int ProjectToScreen(const FixedVector& point, float* x, float* y) {
  const FixedCamera* camera = CurrentCamera;
  if (!camera) return 0;
  FixedVector v = Turn(CameraMatrix, point - camera->position);
  if (v.z < NearDistance) return 0;
  const float depth = static_cast<float>(v.z) / FIXED * camera->halfZoom;
  if (!(depth > 0.0f)) return 0;
  const float d = 1.0f / depth;
  const float aspect = GfxScreenHeight > 0 ? static_cast<float>(GfxScreenWidth) / static_cast<float>(GfxScreenHeight)
                                           : 1.0f;
  *x = d * static_cast<float>(v.x) / FIXED;
  *y = -(static_cast<float>(v.y) / FIXED) * d * aspect;
  return *x >= -1.0f && *x < 1.0f && *y >= -1.0f && *y < 1.0f ? 1 : 0;
}

void ResetCameraMotion() {
  FixedCamera* camera = CurrentCamera;
  if (!camera) return;
  camera->SetDirectionFromAngles();
  for (int i = 0; i < 3; ++i) {
    CameraChannels[i] = SmoothMotion{};
    CameraChannels[i].Hold(Component(camera->position, i));
    CameraChannels[3 + i] = SmoothMotion{};
    CameraChannels[3 + i].Hold(Component(camera->backVector, i));
  }
  plannedPosition = camera->position;
  plannedBack = camera->backVector;
}

// Takes the record's position and angles as the destination. It must be saved before
// SetCameraPlacement, which puts the camera back to where the channels stand now and so overwrites
// it.
void PlanCameraMotion() {
  FixedCamera* camera = CurrentCamera;
  if (!camera) return;
  camera->SetDirectionFromAngles();
  plannedPosition = camera->position;
  plannedBack = camera->backVector;
  for (int i = 0; i < 3; ++i) {
    CameraChannels[i].Start(Component(camera->position, i), 0.0f, EditorSoft);
    CameraChannels[3 + i].Start(Component(camera->backVector, i), 0.0f, EditorSoft);
  }
  SetCameraPlacement();
}

// Moves only the channels; the camera follows when SetCameraPlacement copies them.
void StepCameraMotion(float dt) {
  for (SmoothMotion& m : CameraChannels) m.Step(dt);
}

void SetCameraPlacement() {
  FixedCamera* camera = CurrentCamera;
  if (!camera) return;
  camera->position = PlacementFromChannels(0, plannedPosition);
  camera->backVector = PlacementFromChannels(3, plannedBack);
  // Components that move separately can shorten the vector on the way.
  NormaliseBack(camera->backVector);
}

// During a smooth move this gives the destination, not the passing position, so that a key held
// through the move does not lose the distance still to be covered. Without a camera both outputs
// stay as they are.
void GetViewPlacement(FixedVector* position, FixedVector* back) {
  const FixedCamera* camera = CurrentCamera;
  if (!camera) return;
  if (FreeCameraMode == 2 || SessionFreeView) {
    *position = camera->position;
    *back = camera->backVector;
    return;
  }
  *position = FixedFromChannels(0, true);
  *back = FixedFromChannels(3, true);
  NormaliseBack(*back);
}

// Writes the new position to the record only; in a smooth move PlanCameraMotion has to take it as
// the destination before SetCameraPlacement overwrites it.
void MoveFreeCamera(int* speed, const FreeCameraKeys& keys, int frameMs) {
  FixedCamera* camera = CurrentCamera;
  if (!camera || !speed) return;
  const double t = frameMs / 1000.0;
  // A power of the time keeps the growth independent of the frame rate, apart from rounding: 100
  // m/s becomes 200 after 500 ms.
  if (keys.faster) *speed = Rounded(*speed * std::pow(4.0, t));
  if (keys.slower) *speed = Rounded(*speed * std::pow(0.25, t));
  double step = *speed;
  if (FreeCameraMode == 2 && keys.shift) step *= 16.0;
  // Ctrl takes over the keys: nothing moves across the ground, and only the overhead view changes
  // height, fourfold in a second.
  if (keys.ctrl) {
    if (FreeCameraMode == 2) {
      if (keys.up) camera->position.z = Rounded(camera->position.z * std::pow(4.0, t));
      if (keys.down) camera->position.z = Rounded(camera->position.z * std::pow(0.25, t));
    }
    return;
  }
  const double forward = (keys.forward ? t : 0.0) - (keys.back ? t : 0.0);
  const double sideways = (keys.right ? t : 0.0) - (keys.left ? t : 0.0);
  if (forward == 0.0 && sideways == 0.0) return;
  // The overhead step grows with height: at 50 m it is 100 times the speed, and below half a metre
  // the factor stays 1.
  if (FreeCameraMode == 2) step *= std::max(std::fabs(2.0 * camera->position.z / 65536.0), 1.0);
  FixedVector position, back;
  GetViewPlacement(&position, &back);
  double fx = -back.x, fy = -back.y;
  // Only the horizontal part counts, made unit length, so a steep look moves as fast as a level
  // one.
  double length = std::sqrt(fx * fx + fy * fy);
  if (length == 0.0) {
    int32_t nx, ny;
    HeadingDirection(camera->heading, &nx, &ny);
    fx = -nx, fy = -ny;
    length = 65536.0;
  }
  fx /= length, fy /= length;
  const double rx = fy, ry = -fx;  // already unit
  const double metresX = fx * step * forward + rx * step * sideways;
  const double metresY = fy * step * forward + ry * step * sideways;
  camera->position.x = Low32(position.x + int64_t{Rounded(metresX * 65536.0)});
  camera->position.y = Low32(position.y + int64_t{Rounded(metresY * 65536.0)});
}

namespace {

bool panning = false;

// Scales the distance along backVector to the zoom's distance, keeping the
// point looked at.
void ZoomAlongBack(FixedCamera& camera, double factor) {
  // The caller must rule out a nearly level look, as bz divides below. With the option bit set,
  // the distance runs along backVector to height 0: 100 m up with bz 0.5 is 200 m, and factor
  // 1.0625 lifts the eye to 106.25 m.
  const double bz = camera.backVector.z / 65536.0;
  double before, after;
  if (EditorOptions & 1) {
    before = camera.position.z / 65536.0 / bz;
    after = before * factor;
  } else {
    before = OverheadViewDistance;
    after = before * factor;
    OverheadViewDistance = static_cast<float>(after);
  }
  const double move = after - before;
  camera.position.x = Low32(camera.position.x + int64_t{Rounded(camera.backVector.x * move)});
  camera.position.y = Low32(camera.position.y + int64_t{Rounded(camera.backVector.y * move)});
  camera.position.z = Low32(camera.position.z + int64_t{Rounded(camera.backVector.z * move)});
}

}  // namespace

int32_t PickingHeight = 0;

void HandleCameraMouse(const CameraMouseEvent& e) {
  FixedCamera* camera = CurrentCamera;
  if (!camera) return;
  if (e.look && !e.pan) {
    if (e.ctrl) return;
    int dx = e.dx, dy = e.dy;
    if (ScreenOptions & 0x10) dx = -dx, dy = -dy;
    camera->heading = static_cast<uint16_t>(camera->heading + 36 * dx);
    const int low = FreeCameraMode == 1 ? HIGH_CAMERA_PITCH : -PITCH_LIMIT;
    // Clamped as an int, before the narrowing cast. In the high free camera a pitch of 3072 goes
    // to 8192 on the first event, even with dy 0.
    camera->pitch = static_cast<int16_t>(std::clamp(camera->pitch - 18 * dy, low, PITCH_LIMIT));
    return;
  }
  if (!e.look && !e.pan && e.wheel == 0) {
    panning = false;
    return;
  }
  // look gets here only together with pan, so dragging with both buttons zooms; the wheel wins
  // over the drag.
  if ((e.look || e.wheel != 0) && FreeCameraMode == 2) {
    // 512 is 1/128 of unit length; closer to level, dividing by backVector.z would give huge
    // distances.
    if (std::abs(camera->backVector.z) > 512) {
      double factor;
      if (e.wheel == 1) {
        factor = 1.0 / 1.0625;
      } else if (e.wheel != 0) {
        factor = 1.0625;
      } else {
        const double h = e.screenHeight > 0 ? e.screenHeight : 1.0;
        // 20 pixels down on a 600 pixel screen give 1.1. Dragging up by a third of the screen or
        // more gives 0 or less, which is ignored.
        factor = (h + 3.0 * e.dy) / h;
      }
      if (factor > 0.0) ZoomAlongBack(*camera, factor);
    }
    return;
  }
  // Picks the ground under the mouse before and after its movement and shifts the camera by the
  // difference, so the same ground stays under it: from x = 100 m to 103 m the camera goes back 3
  // m. If either pick misses, the camera stays.
  FixedVector before, after;
  const int width = GfxScreenWidth, height = GfxScreenHeight;
  if (PickGroundPointAt(&before, PickingHeight, e.mouseX - e.dx, e.mouseY - e.dy, width, height) &&
      PickGroundPointAt(&after, PickingHeight, e.mouseX, e.mouseY, width, height)) {
    camera->position.x = Low32(int64_t{camera->position.x} + before.x - after.x);
    camera->position.y = Low32(int64_t{camera->position.y} + before.y - after.y);
    panning = true;
  } else {
    panning = false;
  }
}

// Works without a camera too, then looking along +y. up is right x forward: forward (0, 1, 0)
// gives right (1, 0, 0) and up (0, 0, 1).
void GetViewBasis(float right[3], float forward[3], float up[3]) {
  const FixedCamera* camera = CurrentCamera;
  float f[3] = {0, 1, 0};
  if (camera) {
    f[0] = -static_cast<float>(camera->backVector.x);
    f[1] = -static_cast<float>(camera->backVector.y);
    f[2] = -static_cast<float>(camera->backVector.z);
  }
  float length = std::sqrt(f[0] * f[0] + f[1] * f[1] + f[2] * f[2]);
  if (length > 0.0f) {
    for (float& c : f) c /= length;
  } else {
    f[0] = 0, f[1] = 1, f[2] = 0;
  }
  float r[3] = {f[1], -f[0], 0.0f};
  float rl = std::sqrt(r[0] * r[0] + r[1] * r[1]);
  if (rl > 0.0f) {
    r[0] /= rl, r[1] /= rl;
  } else {
    r[0] = 1, r[1] = 0;  // straight down: any horizontal right will do
  }
  for (int i = 0; i < 3; ++i) {
    forward[i] = f[i];
    right[i] = r[i];
  }
  up[0] = r[1] * f[2] - r[2] * f[1];
  up[1] = r[2] * f[0] - r[0] * f[2];
  up[2] = r[0] * f[1] - r[1] * f[0];
}

int PickGroundPointAt(FixedVector* point, int32_t planeHeight, int mx, int my, int width, int height) {
  if (width <= 0 || height <= 0) return 0;
  float right[3], forward[3], up[3];
  GetViewBasis(right, forward, up);
  const float k = EditorViewFactor > 0.0f ? EditorViewFactor : 1.0f;
  // Both axes are divided by the width because pixels are taken as square: with k = 1, pixel 768
  // of 1024 is 0.25 to the right at distance 1.
  float c[3] = {(static_cast<float>(mx) - width / 2.0f) / width * k, (height / 2.0f - static_cast<float>(my)) / width * k,
                1.0f};
  const float cl = std::sqrt(c[0] * c[0] + c[1] * c[1] + c[2] * c[2]);
  for (float& v : c) v /= cl;
  float ray[3];
  for (int i = 0; i < 3; ++i) ray[i] = c[0] * right[i] + c[1] * up[i] + c[2] * forward[i];
  // The ray has unit length, so it must point just over 1.1 degrees below level; a miss leaves the
  // point unwritten.
  if (ray[2] >= -0.02f) return 0;
  FixedVector from, back;
  GetViewPlacement(&from, &back);
  // Metres along the ray: 10 m above the plane with ray z -0.5 gives 20.
  const double t = (planeHeight - from.z) / 65536.0 / ray[2];
  point->x = Low32(from.x + int64_t{Rounded(t * ray[0] * 65536.0)});
  point->y = Low32(from.y + int64_t{Rounded(t * ray[1] * 65536.0)});
  point->z = planeHeight;
  return 1;
}

int PickGroundPoint(FixedVector* point, int mx, int my, int width, int height) {
  return PickGroundPointAt(point, PickingHeight, mx, my, width, height);
}

// The initialisers save the old state before the body changes it. CurrentCamera must be switched
// before BuildViewMatrix, which sets the viewport through it.
PreviewCamera::PreviewCamera(int heading, int pitch, int lightHeading, const FixedVector& at, float distance,
                             float zoom)
    : keptCamera_(CurrentCamera),
      keptLight_(DefaultCamera.lightDirection),
      keptZoom_(DefaultCamera.zoom),
      keptScale_(ViewScaleFactor) {
  constexpr float FIXED = 65536.0f;
  CurrentCamera = &DefaultCamera;
  FixedCamera& camera = DefaultCamera;
  FixedMatrix turn;
  turn.SetRotationZX(static_cast<uint32_t>(heading) & 0xFFFF, static_cast<uint32_t>(pitch) & 0xFFFF);
  FixedVector direction;
  FixedMatrix::Rotate(turn, FixedVector{0, 65536, 0}, direction);
  camera.backVector = direction;
  camera.position = at + FixedVector{FixedOfMetres(direction.x / FIXED * distance),
                                     FixedOfMetres(direction.y / FIXED * distance),
                                     FixedOfMetres(direction.z / FIXED * distance)};
  // The light sixty degrees up.
  turn.SetRotationZX(static_cast<uint32_t>(heading + lightHeading) & 0xFFFF, 10922);
  FixedMatrix::Rotate(turn, FixedVector{0, 65536, 0}, camera.lightDirection);
  // SetViewport turns this scale into the camera's zoom, so it has to be set before the matrix is
  // built.
  ViewScaleFactor = zoom;
  camera.BuildViewMatrix();
}

// Each object puts back what it found, so nested ones must end in reverse order of creation.
PreviewCamera::~PreviewCamera() {
  DefaultCamera.lightDirection = keptLight_;
  DefaultCamera.zoom = keptZoom_;
  ViewScaleFactor = keptScale_;
  CurrentCamera = keptCamera_;
}

}  // namespace qov
