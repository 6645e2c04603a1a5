// The program's camera: a record in 16.16 fixed point (65536 = 1 m) that
// holds where the eye is, which way it looks, how wide the view is, where
// the centre of the picture lies on the screen and the light colours that
// the fixed-point lighting reads. CurrentCamera is the camera in use; the
// world, the cars and the interface draw for it. Its placement becomes the
// device's view, projection and viewport here; it can move smoothly
// between placements, and the free and overhead views move it from the
// keyboard and the mouse.
#pragma once
#include <cstdint>

#include "core/fixed.h"
#include "graphics/colours.h"
#include "graphics/transforms.h"
#include "core/smooth_motion.h"

namespace qov {

struct FixedCamera {
  FixedVector position;              // 16.16 m
  FixedVector backVector;            // unit; from the viewed direction back to the eye
  FixedVector lightDirection;        // unit, world axes, towards the light
  FixedVector lightDirectionInView;  // the light and the world's sun turned into camera axes
  FixedVector sunDirectionInView;    //   by the last viewport set-up
  int32_t lightingWords[6] = {};     // the world's lighting code keeps its own values here
  int32_t zoom = 0;                  // 16.16: view width at distance 1, 2 tan(horizontal fov / 2)
  int32_t zoomVertical = 0;          // 16.16: zoom x viewport height / width
  int32_t centreX = 0, centreY = 0;  // pixels: the screen point on the view axis
  int32_t horizonY = 0;              // pixels: the screen row of the horizon
  int32_t drawWords[2] = {};         // the world's drawing code's own values
  int32_t pixelsPerUnit = 0;         // 16.16: viewport width / zoom
  int32_t viewOption = 0;            // given at set-up, then the view options' value
  float halfZoom = 0.0f;             // zoom / 2
  // The sky reflection of world surfaces: the two factors that turn the
  // reflected view direction into texture coordinates, and the scale of
  // the view direction's height.
  float reflectionK1 = 0.0f, reflectionK2 = 0.0f;
  float verticalFactor = 1.0f;
  uint16_t heading = 0xE800;         // 65536 per turn
  // 65536 per turn, signed: the look is kept within -15474..15474
  // (about +-85 degrees) and a negative pitch looks up.
  int16_t pitch = 3072;
  Colour ambientColour;              // the ground's ambient light ("Ground ")
  Colour lowSkyColour;               // the sky at the horizon ("Sky Low ")
  Colour secondColour;               // the sky overhead ("Sky High ")
  int32_t schemeWord = 0;
  Colour sunColour;
  int32_t sunRed = 255, sunGreen = 255, sunBlue = 255;           // sun colour x intensity, 0..255
  int32_t secondRed = 0, secondGreen = 0, secondBlue = 0;        // copies of secondColour
  float lightFactor = 0.3f;
  int32_t farDistance = 0x1900000;   // 16.16: 400 m
  FixedVector worldVector;           // copied from WorldVector at set-up

  // The paint lighting of camera-space normals: the up direction, the
  // half direction between the light and the eye, a second highlight
  // (none while zero) and its colour, and the specular switch. The
  // viewport set-up turns the first two into camera axes.
  FixedVector upInView;
  FixedVector halfDirectionInView;
  FixedVector secondHighlightInView;
  Colour secondHighlightColour;
  int32_t specularOn = 1;

  // Clears the record and sets it up (the light direction normalised, one
  // shorter than 256 becoming straight up); makes it CurrentCamera.
  static void Init(FixedCamera* camera, const FixedVector& position, const FixedVector& backVector, int32_t zoom,
                   int32_t viewOption, const FixedVector& lightDirection);
  // The per-frame light colours from "Sun Colour " and "Sun Intensity ",
  // and the shading levels of the vertex lighting from the ambient colours.
  void UpdateLighting();
  // CameraMatrix from backVector, the full viewport, and horizonY.
  void BuildViewMatrix();
  // backVector from heading and pitch.
  void SetDirectionFromAngles();
};

extern FixedCamera DefaultCamera;

// For the life of the object the default camera looks at `at` from
// `distance` metres along a heading and pitch (16-bit angles), lit from
// `lightHeading` beside the heading and sixty degrees up, with the view
// scale `zoom`; then the camera in use and its view come back. The garage,
// the race setup and the player page draw their previews through it.
class PreviewCamera {
 public:
  PreviewCamera(int heading, int pitch, int lightHeading, const FixedVector& at, float distance, float zoom);
  ~PreviewCamera();
  PreviewCamera(const PreviewCamera&) = delete;
  PreviewCamera& operator=(const PreviewCamera&) = delete;

 private:
  FixedCamera* keptCamera_;
  FixedVector keptLight_;
  int32_t keptZoom_;
  float keptScale_;
};
// The camera in use (set by FixedCamera::Init); the car preview swaps it
// for a moment.
extern FixedCamera* CurrentCamera;

// Rows: right, up and minus backVector of the current camera (16.16).
extern FixedMatrix CameraMatrix;
// The device view matrix of the last viewport set-up: the drawing that
// works in camera axes sets none and puts this one back.
extern Matrix4 CameraViewMatrix;
// The viewport edges in quarter pixels: left x 4, right x 4 - 1, top x 4,
// bottom x 4 - 1.
struct QuarterPixelRect {
  int32_t left = 0, right = 0, top = 0, bottom = 0;
};
extern QuarterPixelRect ClipRect;
// Unit normals (16.16, camera axes) of the left, right, bottom and top
// planes of the view, pointing into it.
extern FixedVector ViewPlanes[4];
// 0 in the perspective views; the scale (16.16) of the overhead view.
extern int32_t OrthoZoom;
// Float copies of the camera's light and sun directions in camera axes.
extern float LightDirectionInView[3], SunDirectionInView[3];
// The nearest and farthest depths (16.16) that are drawn: 0.25 m and
// 8192 m until the view distance of a track sets the far one.
extern int32_t NearDistance, FarDistance;
// The world's vector that every camera copies at set-up (16.16).
extern FixedVector WorldVector;
// The view distance of the loaded track (m), 0 without a track: the far
// plane lies 64 m beyond it.
extern float TrackViewDistance;

// The free camera of the race view: 0 low, 1 high (the look pitch is kept
// at 8192 or more), 2 the overhead view.
extern int FreeCameraMode;
// Set while the session's free view is on: the view placement is the
// camera's own, not the planned one.
extern int SessionFreeView;
// What the view options give the camera: the value that replaces a
// camera's viewOption when its direction is set from angles, and the
// overhead view's distance along backVector (m) that the mouse zooms.
extern int CameraViewOption;
extern float OverheadViewDistance;

// What the race view tells the world draw while it is open: a table of
// one byte per world object and the bit of it (0..7) that marks the
// objects seen from the camera's place across the road; null: every
// object is drawn.
extern const uint8_t* UserViewVisibility;
extern int UserViewVisibilityBit;

// Six smooth channels: position x, y, z and backVector x, y, z in metres.
extern SmoothMotion CameraChannels[6];

// The viewport (pixels) with the view axis meeting the screen at
// (centreX, centreY), the projection to match, the view planes and the
// view matrix.
void SetViewport(int left, int top, int right, int bottom, int centreX, int centreY);
void SetFullViewport();
void SetOrthoProjection(float scale);
// Screen units of a world point (16.16): x -1 left to 1 right, y -1 top to
// 1 bottom. 1 when it lies in front of the near distance and inside the
// screen; 0 otherwise (x and y are written for any point in front of the
// near distance, and left as they are for one behind it).
int ProjectToScreen(const FixedVector& point, float* x, float* y);

void ResetCameraMotion();
void PlanCameraMotion();
void StepCameraMotion(float dt);
void SetCameraPlacement();
void GetViewPlacement(FixedVector* position, FixedVector* backVector);

// The keys the free camera reads this frame.
struct FreeCameraKeys {
  bool faster = false, slower = false;
  bool forward = false, back = false, left = false, right = false;
  bool up = false, down = false;  // height in the overhead view, with Ctrl
  bool shift = false, ctrl = false;
};
// Moves the free camera by the frame's real milliseconds; `speed` (m/s)
// grows and shrinks with the faster and slower keys.
void MoveFreeCamera(int* speed, const FreeCameraKeys& keys, int frameMs);

// One mouse event of the race view's camera.
struct CameraMouseEvent {
  int dx = 0, dy = 0;      // pixels moved
  bool look = false;       // the turning button
  bool pan = false;        // the moving button
  int wheel = 0;           // 0 none, 1 one way, other values the other way
  bool ctrl = false;
  int mouseX = 0, mouseY = 0;  // pixels, after the movement
  int screenHeight = 0;    // pixels
};
void HandleCameraMouse(const CameraMouseEvent& event);

// Unit vectors of the view: forward = minus backVector, right horizontal.
void GetViewBasis(float right[3], float forward[3], float up[3]);
// The ground point (16.16) under the mouse pixel on the picking plane:
// 1, or 0 when the ray does not point down enough.
int PickGroundPoint(FixedVector* point, int mouseX, int mouseY, int width, int height);
int PickGroundPointAt(FixedVector* point, int32_t planeHeight, int mouseX, int mouseY, int width, int height);
// The height (16.16) of the picking plane for PickGroundPoint.
extern int32_t PickingHeight;

}  // namespace qov
