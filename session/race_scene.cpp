// One frame of the race for the placed camera: every car of the race with
// its name tag, the eight nearest shadows, the world along the stretch of
// path round the viewed car, and the smoke.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "car/car.h"
#include "car/car_draw.h"
#include "core/config.h"
#include "core/display.h"
#include "core/maths.h"
#include "core/safe_round.h"
#include "core/start_options.h"
#include "graphics/camera.h"
#include "graphics/colours.h"
#include "graphics/custom_view.h"
#include "graphics/gfx_device.h"
#include "graphics/gfx_services.h"
#include "graphics/mesh_group.h"
#include "graphics/projectors.h"
#include "graphics/render_states.h"
#include "graphics/sort_tree.h"
#include "graphics/tyre_marks.h"
#include "net/net_services.h"
#include "session/game_session.h"
#include "session/race.h"
#include "session/race_scene.h"
#include "ui/font_draw.h"
#include "ui/message_lines.h"
#include "ui/text_helpers.h"
#include "ui/text_table.h"
#include "world/figure_area.h"
#include "world/path_follower.h"
#include "world/track_world.h"
#include "world/world.h"
#include "world/world_scene.h"

namespace qov {

extern float CarDetailFactor;
// Adds up over calls of DrawRaceScene, mirror passes included, since that function does not set it
// back.
int CarsDrawn = 0;

namespace {

constexpr float PI = 3.14159265f;
constexpr float FIXED = 65536.0f;
constexpr int MAX_SHADOW_CARS = 8;
// The world's projector count when no shadows were chosen.
constexpr int NO_SHADOWS = 32;
// Only the low 24 bits; BuildNameTag puts the fade into the top byte as alpha.
constexpr uint32_t TAG_COLOUR = 0xA0F050;
constexpr float TAG_RAISE = 1.5f;  // m above the car's smoothed position
constexpr int32_t TAG_NEAREST = 0x4000;  // 1/4 m of depth

// The visibility table of a view and the car's bit in it.
struct VisibilitySource {
  const uint8_t* table = nullptr;
  int bit = 0;
};

// Picks the table DrawWorldScene gets; a null table means no table applies to the view. An area
// camera brings its own table and slot, while the other cases use the car's path follower and
// lane.
VisibilitySource SourceFor(const GameSession& s) {
  VisibilitySource v;
  const Car* car = s.viewedCar;
  if (!car || ViewMode == 1) return v;
  const PathFollower& f = *car->pathFollower;
  if (!f.followedPath || f.currentNode < 0) return v;
  if (ViewMode == 2) {
    if (s.areaCamera && !s.areaCamera->cameraVisibility.empty()) {
      v.table = s.areaCamera->cameraVisibility.data();
      // The mask keeps the bit number within a byte: slot 11 gives bit 3.
      v.bit = s.areaCamera->cameraSlot & 7;
    } else if (s.cameraObjectIndex >= 0) {
      v.table = f.visibility[2];
      v.bit = car->lane & 7;
    }
    return v;
  }
  v.table = f.visibility[ViewMode == 0 ? 1 : 0];
  v.bit = car->lane & 7;
  return v;
}

// The stretch of path nodes drawn round the viewed car: k nodes behind and
// ahead, fewer behind while the view looks ahead along the path.
void NodeStretch(const GameSession& s, int mirror, int& first, int& end) {
  // Equal bounds are what each early return leaves, the same values DrawRaceScene uses when it has
  // no stretch.
  first = end = 0;
  const Car* car = s.viewedCar;
  const TrackWorld* world = CurrentWorld;
  if (!car || !world || !world->aiPath) return;
  const TrackPath& path = *world->aiPath;
  const int N = path.nodeCount;
  const int n = car->pathFollower->currentNode;
  if (N <= 0 || n < 0 || n >= N) return;
  const int k = mirror ? 18 : 36;
  // With these defaults both tests below take the full stretch, k nodes behind and k ahead.
  float f = 0, m = 1;
  if (mirror || ViewMode >= 3) {
    const PathDirection& d = path.nodes[static_cast<size_t>(n)].direction;
    f = (CameraMatrix.m[2][0] * d.x + CameraMatrix.m[2][1] * d.y + CameraMatrix.m[2][2] * d.z) / FIXED;
    const float fov = IsTripleScreenMode() ? WideFov : DriverFov;
    // The sine of half the field of view. When f, the view axis measured against the path
    // direction, reaches it, the path behind falls outside the view. At 90 degrees the limit is
    // about 0.71, a view within 45 degrees of the path.
    m = mirror ? Sin(PI / 4.0f) : Sin(fov * PI / 360.0f);
  }
  // The second modulo handles a path shorter than the stretch: with N = 20, n = 5 and k = 36 the
  // first gives -11, which becomes 9. The end is one past the last node and wraps as well, so it
  // can be smaller than the start.
  first = f >= m ? n : ((N - k + n) % N + N) % N;
  end = f > -m ? (n + k + 1) % N : (n + 1) % N;
}

// The player's name as its tag shows it.
const char* TagName(const RacePlayer& p) { return p.info.name; }

// The squared distance is enough for sorting and saves the root.
struct ShadowCandidate {
  Car* car;
  float distance2;  // m^2 from the camera
};

}  // namespace

// An empty text is the sign for no tag, so it is cleared first and the early returns leave the car
// untagged. The text is built before the view test because its width sets the size tested.
void BuildNameTag(Car& car, const char* name, int mirror, float limit, float fade) {
  Car::NameTag& tag = car.tag;
  tag.text[0] = 0;
  const FixedCamera* camera = CurrentCamera;
  if (!camera) return;
  // The filters hold metres, while the camera works in 16.16 fixed point, hence the scaling.
  FixedVector anchor{SafeRound(car.cameraFilters[0][0] * FIXED), SafeRound(car.cameraFilters[1][0] * FIXED),
                     SafeRound((car.cameraFilters[2][0] + TAG_RAISE) * FIXED)};
  FixedVector v;
  FixedMatrix::Rotate(CameraMatrix, anchor - camera->position, v);
  if (v.z <= TAG_NEAREST) return;
  const float distance = v.z / FIXED * camera->halfZoom;
  // Written as a negated comparison so that a distance that is not a number is refused too.
  if (!(distance < limit)) return;
  // The text comes from other players' names and packets: built within the
  // tag's bytes whatever their lengths.
  if (tag.lagState != 0) {
    // A lag state takes the place of the name; only without one are the name and its extra text
    // shown.
    snprintf(tag.text, sizeof tag.text, TX_3a_lagvalue, static_cast<double>(tag.lagValue));
  } else if (tag.extra[0]) {
    // Room for the whole of both; the tag keeps what fits.
    char both[2 * sizeof tag.text + 8];
    snprintf(both, sizeof both, "%.95s^8 (%.95s)", NameForText(name), tag.extra);
    CopyStringPadded(tag.text, both, sizeof tag.text);
  } else {
    snprintf(tag.text, sizeof tag.text, "%.95s", NameForText(name));
  }
  const float w = TextWidth(tag.text, 0.3f, InterfaceCodePage()) / 2.0f;
  // The sphere round the tag has a radius of half the text's width plus 0.225 m, in 16.16. A
  // result of 256 drops the tag.
  if (TestSphereInView(v, SafeRound(0.45f * 32768.0f + w * FIXED)) == 256) {
    tag.text[0] = 0;
    return;
  }
  uint32_t alpha = 255;
  if (distance > limit - fade && fade > 0.0f) {
    // Alpha falls in a straight line over the last `fade` metres. With a limit of 60 and a fade of
    // 10, a tag at 52 gets 255 - 51 = 204.
    alpha = static_cast<uint32_t>(std::clamp(255 - SafeRound((distance - limit + fade) * 255.0f / fade), 0, 255));
  }
  tag.colour = alpha << 24 | TAG_COLOUR;
  tag.mirrored = static_cast<uint8_t>(mirror ? 1 : 0);
  // The start of the text lies half a width to one side of the anchor, and to the other side in a
  // mirror, so it stays centred either way.
  tag.right = v.x / FIXED + (mirror ? w : -w);
  tag.up = v.y / FIXED;
  tag.depth = v.z / FIXED;
}

// Fills one projector for each of the nearest shadow-casting cars and returns their number through
// `count`, which stays 0 without a race or camera. In the mirror the viewed car is left out.
void ChooseShadowCars(GameSession* session, int* count, int mirror) {
  *count = 0;
  Race* race = CurrentRace;
  const FixedCamera* camera = CurrentCamera;
  if (!race || !camera) return;
  std::vector<ShadowCandidate> list;
  for (int i = 0; i < race->playerCount; ++i) {
    Car* car = race->players[i].car.get();
    if (!car || !car->castsShadow || (mirror && car == session->viewedCar)) continue;
    const FloatVector d = MetresBetween(car->position, camera->position);
    const ShadowCandidate c{car, LengthSquared(d)};
    // A car as near as one listed goes before it.
    auto at = std::lower_bound(list.begin(), list.end(), c,
                               [](const ShadowCandidate& a, const ShadowCandidate& b) { return a.distance2 < b.distance2; });
    list.insert(at, c);
  }
  const int n = std::min<int>(static_cast<int>(list.size()), MAX_SHADOW_CARS);
  for (int i = 0; i < n; ++i) {
    Car& car = *list[static_cast<size_t>(i)].car;
    // The receivers are given the same index as the car's projector, so both must use `i`.
    AddShadowReceivers(car.nearObjects, car.nearObjectCount, i);
    Projector& p = Projectors[i];
    p.isSpot = 0;
    p.height = car.shadowHeight;
    // Projectors are kept between calls, so the casters of an earlier frame have to go before this
    // car's are added.
    p.ClearCasters();
    // The low eight bits choose body parts; bit 0x100, tested below, switches the wheels on.
    if (car.bodyMeshGroup) p.AddCaster(car.bodyMeshGroup, car.shadowPartMask & 0xFF, car.worldMatrix);
    if ((car.shadowPartMask & 0x100) && car.wheelGroup) {
      for (const Wheel& w : car.wheels) p.AddCaster(car.wheelGroup, w.axle ? 1 : 0, w.worldMatrix);
    }
    for (int k = 0; k < 3; ++k) p.position[k] = car.shadowLight[k];
    const Colour& black = NamedColours[COLOUR_BLACK];
    p.shadowColour[0] = black.red;
    p.shadowColour[1] = black.green;
    p.shadowColour[2] = black.blue;
  }
  *count = n;
  if (n > 0) {
    ProjectorCount = n;
    RenderShadowTextures(n, 1, ShadowMode == 1 ? 32 : 64);
  }
}

// Draws the cars first and queues them in the sort tree, then prepares the shadows, then draws the
// world, which hands the queued cars back. The settings changed for this pass are put back at the
// end.
void DrawRaceScene(GameSession* session, int mirror) {
  if (!session || !CurrentCamera || RunMode != RUN_GAME || GfxState != 2) return;
  GameSession& s = *session;
  // The world's sort tree hands the cars back here to be finished.
  InstallCarDrawing();
  Race* race = CurrentRace;
  ApplyWorldLighting();
  CurrentCamera->UpdateLighting();
  DrawNumberPlates();
  GfxSetFogEnable(0);
  MirrorPassActive = mirror;
  const float keptLod = LodDistanceFactor;
  // Applies to the cars only and is restored before the world is drawn. Settings of 0.5 and 1 give
  // 2; two settings at the 0.1 floor would give 100 and are capped at 10.
  LodDistanceFactor = std::min(1.0f / std::max(UserLod, 0.1f) / std::max(CarDetailFactor, 0.1f), 10.0f);
  RenderSortTree.Reset();
  const bool tags = s.nameTags && IsVoteSettled() && !s.noOverlay;
  // From inside the car its own tag is left out; in an external view null matches no car, so each
  // may have one.
  const Car* untagged = IsExternalView() ? nullptr : s.viewedCar;
  const float limit = mirror ? 12.0f : 60.0f, fade = mirror ? 2.0f : 10.0f;
  int firstNode = 0, endNode = 0;
  ViewerSpeed = s.viewedCar && ViewMode >= 3 ? s.viewedCar->speed : 0.0f;
  if (race) {
    for (int i = 0; i < race->playerCount; ++i) {
      RacePlayer& p = race->players[i];
      Car* car = p.car.get();
      if (!car) continue;
      int32_t key = 0;
      if (car != s.viewedCar || s.userView) {
        key = car->Draw(CAR_DRAW_OUTSIDE);
      } else if (!mirror) {
        int mode = ViewMode <= 2 ? CAR_DRAW_OUTSIDE : ViewMode == 3 ? CAR_DRAW_INSIDE : s.customView;
        key = car->Draw(mode);
        NodeStretch(s, mirror, firstNode, endNode);
      } else {
        // The viewed car is not drawn in its own mirror, but the world still needs the stretch of
        // path round it.
        NodeStretch(s, mirror, firstNode, endNode);
      }
      if (car->drawnThisFrame) ++CarsDrawn;
      // Clears the tag of the last pass, as BuildNameTag is not called for each car.
      car->tag.text[0] = 0;
      const bool wanted = car->tag.lagState != 0 || ShowNames == 2 || (CheckpointText == 2 && car->timeDisplay > 0);
      // A lag state of -1 suppresses the tag, although any state other than zero counts as wanted
      // above.
      if (tags && car != untagged && car->tag.lagState != -1 && wanted) {
        BuildNameTag(*car, TagName(p), mirror, limit, fade);
      }
      // A car whose sort key is negative is still queued if it has a tag to show.
      if (car->sortKey >= 0 || car->tag.text[0]) QueueSortedCar(car, key);
    }
  }
  int shadowCount = NO_SHADOWS;
  if (ShadowMode > 0 && WorldAllowsShadows()) {
    if (ShadowTexturesFailed == 0) {
      int chosen = 0;
      ChooseShadowCars(session, &chosen, mirror);
      if (chosen > 0) shadowCount = chosen;
    } else if (ShadowTexturesFailed == 1) {
      ShowMessage("Warning : shadow error", &NamedColours[COLOUR_PASTEL_RED], -1);
      // Moving on to 2 shows the warning once and keeps shadows off from then on.
      ShadowTexturesFailed = 2;
    }
  }
  LodDistanceFactor = keptLod;
  VisibilitySource source = SourceFor(s);
  if (s.userView) {
    // The user view is not tied to the car's place on the path, so the table, stretch and shadows
    // chosen for the car are dropped.
    source = {};
    firstNode = endNode = 0;
    shadowCount = NO_SHADOWS;
  }
  DrawWorldScene(source.table, source.bit, shadowCount, firstNode, endNode);
  DrawSmoke();
  ProjectorCount = 0;
  MirrorPassActive = 0;
}

void SetLapDataFileName(const char* name) {
  // Without a session or a viewed car the name is ignored.
  if (CurrentSession && CurrentSession->viewedCar) CurrentSession->viewedCar->ArmRecorder(name);
}

}  // namespace qov
