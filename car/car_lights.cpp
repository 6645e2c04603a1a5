// The car's lamps: twelve light groups of the model's lamp colours, found
// by name and switched from the controls.
#include <strings.h>

#include <cstring>

#include "car/car.h"
#include "graphics/material_registry.h"
#include "graphics/model_node.h"

namespace qov {

namespace {

// The place of a name in its list is also its slot in the group's parts, so all lists are padded
// with null to the four entries FindPart walks.
const char* const BRAKE[4] = {"l_brk", "l_sbrk", "l_cbrk", nullptr};
const char* const HEAD[4] = {"l_head", nullptr, nullptr, nullptr};
const char* const TAIL[4] = {"l_tail", nullptr, nullptr, nullptr};
const char* const INDICATORS[4] = {"l_rind", "l_find", "l_rsind", "l_fsind"};
const char* const REAR_FOG[4] = {"l_rfog", nullptr, nullptr, nullptr};
const char* const FRONT_FOG[4] = {"l_ffog", nullptr, nullptr, nullptr};
const char* const REVERSE[4] = {"l_rev", nullptr, nullptr, nullptr};
const char* const BRAKE_GLOW[4] = {"l_brk", nullptr, nullptr, nullptr};

struct GroupPlan {
  const char* const* names;
  int kind, side;
};
// Row i fills lights[i], so the rows must stay in the order of the LIGHT_ indices that SetLight is
// called with.
const GroupPlan GROUPS[CAR_LIGHT_GROUPS] = {
    {BRAKE, 0, 0},      {HEAD, 0, 0},       {TAIL, 0, 0},      {INDICATORS, 0, 1},
    {INDICATORS, 0, 2}, {REAR_FOG, 0, 0},   {FRONT_FOG, 0, 0}, {REVERSE, 0, 0},
    {BRAKE_GLOW, 2, 0}, {INDICATORS, 2, 1}, {INDICATORS, 2, 2}, {REVERSE, 2, 0},
};

// Half a second on, half off.
constexpr int BLINK_OFF_MS = 500;
constexpr int BLINK_CYCLE_MS = 1000;
// Below this pedal the brake lights go out.
constexpr float BRAKE_LIGHT_THRESHOLD = 0.05f;

// The copy is one byte longer than the field and zeroed, so a name that fills the whole field
// still ends in a null.
bool NameIs(const ModelColourEntry& e, const char* name) {
  char field[sizeof e.name + 1] = {};
  memcpy(field, e.name, sizeof e.name);
  return strcasecmp(field, name) == 0;
}

}  // namespace

// Resets the group, then scans row 0 of the node's colour table for the names. The parts kept are
// pointers to table entries, which SetLight later writes through, so the table must stay in place
// while the group is used.
void Car::FindPart(ModelNode& node, int makeMaterial, const char* const names[4], int kind, int side,
                   CarLightGroup& g) {
  for (auto& p : g.parts) p = nullptr;
  g.on = 0;
  g.ownMaterial = 0;
  g.meshGroup = nullptr;
  g.kind = static_cast<uint8_t>(kind);
  g.side = static_cast<uint8_t>(side);
  bool matched = false;
  Texture* texture = nullptr;
  ModelColourTable& table = node.colours;
  for (int c = 0; c < table.columns && table.rows > 0; ++c) {
    ModelColourEntry* e = table.Entry(0, c);
    for (int n = 0; n < 4; ++n) {
      if (!names[n] || !NameIs(*e, names[n])) continue;
      g.parts[n] = e;
      // The first match alone gives the off colour, and SetLight puts it back into all the group's
      // parts. The fixed flag is cleared in this copy only; the entry keeps its own until it is
      // first switched.
      if (!matched) {
        g.offValue = e->colour;
        g.offValue.flags &= static_cast<uint8_t>(~COLOUR_FIXED);
      }
      matched = true;
      // The low byte of the mapping picks the node's mapping. An index out of range or a material
      // without a handle leaves the texture unset, and a later match may still supply it.
      size_t mapping = e->mapping & 0xFF;
      if (!texture && mapping < node.mappings.size()) {
        int32_t m = node.mappings[mapping].material[0];
        if (m >= 0 && static_cast<size_t>(m) < node.materials.size() && node.materials[m].handle) {
          texture = node.materials[static_cast<size_t>(m)].handle->texture;
        }
      }
    }
  }
  if (!matched || !makeMaterial) return;
  // A lamp lit in its own texture; glows in the shared one.
  InitMaterials();
  if (kind == 0 && texture) {
    g.material = CreateMaterial(texture, MaterialDoubleBrightness, 0, 1, 0, nullptr);
    g.ownMaterial = 1;
  } else {
    g.material = DefaultMaterial;
  }
}

void Car::FindLightParts(int makeMaterials) {
  for (int i = 0; i < CAR_LIGHT_GROUPS; ++i) {
    const GroupPlan& plan = GROUPS[i];
    FindPart(model, makeMaterials, plan.names, plan.kind, plan.side, lights[i]);
  }
  // The lamp parts of kinds 1 and 5 by where they sit: left, middle or
  // right, front or rear.
  ClearLightParts();
  for (size_t i = 0; i < model.subNodes.size(); ++i) {
    const ModelNode& part = model.subNodes[i];
    if (part.type != 1 && part.type != 5) continue;
    // Example: a type 5 part at x = -0.5, y = -1 starts at slot 3, drops to 0 for the rear and
    // lands in lightParts[6]. Only an x of exactly 0 counts as the middle.
    int slot = part.position.x < 0 ? 3 : part.position.x == 0 ? 4 : 5;
    if (part.position.y <= 0) slot -= 3;
    lightParts[(part.type == 5 ? 6 : 0) + slot] = static_cast<int32_t>(i);
  }
}

// Switching rewrites the colours in the model's own table; a group without parts just records its
// state.
void Car::SetLight(int group, int on) {
  if (group < 0 || group >= CAR_LIGHT_GROUPS) return;
  CarLightGroup& g = lights[group];
  g.on = static_cast<uint8_t>(on ? 1 : 0);
  for (ModelColourEntry* p : g.parts) {
    if (p) p->colour = on ? g.onValue : g.offValue;
  }
}

// The indicator and light controls are requests, cleared once read, while brake, gear and flash
// are compared with their last state so that lamps are written only on a change.
void Car::UpdateLights() {
  // Indicators.
  switch (controls[CTL_INDICATORS]) {
    case 1:
      indicatorBits = 0;
      SetLight(LIGHT_LEFT, 0);
      SetLight(LIGHT_RIGHT, 0);
      break;
    case 2:
      indicatorBits = 1;
      SetLight(LIGHT_LEFT, 1);
      SetLight(LIGHT_RIGHT, 0);
      blinkTimer = 0;
      break;
    case 3:
      indicatorBits = 2;
      SetLight(LIGHT_LEFT, 0);
      SetLight(LIGHT_RIGHT, 1);
      blinkTimer = 0;
      break;
    case 4:
      indicatorBits = 3;
      SetLight(LIGHT_LEFT, 1);
      SetLight(LIGHT_RIGHT, 1);
      blinkTimer = 0;
      break;
    default:
      break;
  }
  controls[CTL_INDICATORS] = 0;
  if (indicatorBits) {
    // The test for equality holds because the timer restarts at 0 and grows by 10: the 50th call
    // reaches 500 and darkens the lamps, the 100th reaches 1000 and lights them again.
    blinkTimer += 10;
    if (blinkTimer == BLINK_OFF_MS) {
      SetLight(LIGHT_LEFT, 0);
      SetLight(LIGHT_RIGHT, 0);
    } else if (blinkTimer >= BLINK_CYCLE_MS) {
      SetLight(LIGHT_LEFT, indicatorBits & 1);
      SetLight(LIGHT_RIGHT, (indicatorBits >> 1) & 1);
      blinkTimer = 0;
    }
  }
  // Head and tail lights.
  if (controls[CTL_LIGHTS]) {
    lightsOn = !lightsOn;
    SetLight(LIGHT_HEAD, lightsOn);
    SetLight(LIGHT_TAIL, lightsOn);
    controls[CTL_LIGHTS] = 0;
  }
  // Brake lights.
  if (brake >= BRAKE_LIGHT_THRESHOLD) {
    if (!brakeLightOn) SetLight(LIGHT_BRAKE, 1);
    brakeLightOn = 1;
  } else {
    // A pedal of 0.04 is zeroed in the car itself, so code reading the brake after this sees none.
    brake = 0;
    if (brakeLightOn) SetLight(LIGHT_BRAKE, 0);
    brakeLightOn = 0;
  }
  // Reverse light.
  int reversing = gear <= 0 ? 1 : 0;
  if (reversing != reverseLightOn) SetLight(LIGHT_REVERSE, reversing);
  reverseLightOn = reversing;
  // Headlight flash.
  int flash = controls[CTL_FLASH] ? 1 : 0;
  if (flash != flashOn) SetLight(LIGHT_HEAD, flash);
  flashOn = flash;
}

// The remembered states are cleared with the lamps, so a brake still held lights its lamp again at
// the next UpdateLights.
void Car::LightsOff() {
  lightsOn = brakeLightOn = reverseLightOn = flashOn = indicatorBits = 0;
  for (int g : {LIGHT_BRAKE, LIGHT_REVERSE, LIGHT_LEFT, LIGHT_RIGHT, LIGHT_HEAD, LIGHT_TAIL, LIGHT_REAR_FOG,
                LIGHT_FRONT_FOG}) {
    SetLight(g, 0);
  }
}

// The light groups' mesh groups belong to the graphics engine, which makes
// them when the car is first drawn; without it there are none to destroy.
void Car::ReleaseLightMeshes() { ClearLightMeshes(); }

void Car::ClearLightMeshes() {
  bodyMeshGroup = nullptr;
  for (CarLightGroup& g : lights) g.meshGroup = nullptr;
}

}  // namespace qov
