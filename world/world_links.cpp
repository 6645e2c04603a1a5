/*
 * Passes the track world's requests on to the message lines, text table, run mode, random
 * generator, materials, picture files, network and sound. Much of it is a single call with fixed
 * arguments, while texts and the track name also cope with missing data. The one piece of state
 * kept here is the path knowledge loader, which has to be installed before a track loads if its
 * knowledge is to be read.
 */
#include "world/world_links.h"

#include <cctype>
#include <cstdio>
#include <cstring>

#include "core/frame_clock.h"
#include "core/start_options.h"
#include "graphics/colours.h"
#include "graphics/material_registry.h"
#include "graphics/texture_files.h"
#include "net/net_services.h"
#include "sound/sound_services.h"
#include "ui/message_lines.h"
#include "ui/text_table.h"
#include "world/track_world.h"

namespace qov {

void WorldShowMessage(const char* text, WorldMessageColour colour) {
  switch (colour) {
    case WORLD_MSG_ERROR:
      ShowErrorMessage(text);
      break;
    case WORLD_MSG_FLASHING:
      ShowFlashingMessage(text);
      break;
    case WORLD_MSG_PASTEL_BLUE:
      ShowMessage(text, &NamedColours[COLOUR_PASTEL_BLUE], -1);
      break;
    case WORLD_MSG_LIGHT_GREY:
      ShowMessage(text, &NamedColours[COLOUR_LIGHT_GREY], -1);
      break;
    // Pastel red also serves any colour value without a case of its own.
    default:
      ShowMessage(text, &NamedColours[COLOUR_PASTEL_RED], -1);
      break;
  }
}

void WorldShowErrorMessage(const char* text) { WorldShowMessage(text, WORLD_MSG_ERROR); }
void WorldShowFlashingMessage(const char* text) { WorldShowMessage(text, WORLD_MSG_FLASHING); }

const char* WorldText(const char* key) {
  TextTableEntry* entry = FindTextEntry(key);
  // A missing entry, variable or text yields the key itself, so callers get a printable string for
  // any key that is not null.
  return entry && entry->variable && *entry->variable ? *entry->variable : key;
}

int WorldRunMode() { return RunMode; }
void SetWorldRunMode(int mode) { RunMode = mode; }

uint16_t WorldSharedRandom() { return static_cast<uint16_t>(NextSharedRandom()); }

Material* WorldGetMaterial(const char* textureName) {
  // World surfaces take their light from the lightmaps: pre-lit.
  return GetMaterial(textureName, MaterialDoubleBrightness, 0, 1, 0);
}

bool WorldLoadPicture(const char* textureName, std::vector<uint8_t>& pixels, int& width, int& height) {
  char path[64];
  // At most 16 characters of the name are used, so the path is 29 characters at the longest and
  // fits.
  snprintf(path, sizeof path, "data\\pic\\%.16s.raw", textureName);
  int side = 0, alphaBits = 0, alphaTest = 0, levels = 1;
  uint8_t average[4];
  if (ReadRawImage(&pixels, path, &side, &alphaBits, &alphaTest, &levels, 64, false, average) != 0) return false;
  // The reader reports a single side length, so the picture is square.
  width = height = side;
  return true;
}

void WorldFormatCurrentTrack(char* out, size_t size) {
  const TrackWorld* world = CurrentWorld;
  if (!world) {
    snprintf(out, size, "%s", "");
    return;
  }
  // toupper needs a value in the unsigned char range, hence the casts. Code "dq" with
  // configuration 2 reversed gives "DQ2R".
  snprintf(out, size, "%c%c%d%s", toupper(static_cast<unsigned char>(world->trackCode[0])),
           toupper(static_cast<unsigned char>(world->trackCode[1])), world->configIndex, world->reversed ? "R" : "");
}

void WorldQueueGamePacket(const uint8_t* data, size_t length) { QueueGamePacket(data, length); }
void WorldSendToHost(const uint8_t* data, size_t length) { SendToHost(data, length); }
void WorldUpdateNetwork() { UpdateNetwork(); }
bool WorldIsMultiplayerGuest() { return IsMultiplayerGuest(); }
void WorldPlaySample(int sample, float left, float right) { PlaySound(sample, left, right); }

namespace {
PathKnowledgeLoader pathKnowledgeLoader = nullptr;
}  // namespace

void SetPathKnowledgeLoader(PathKnowledgeLoader loader) { pathKnowledgeLoader = loader; }

void WorldLoadPathKnowledge(TrackWorld& world) {
  if (pathKnowledgeLoader) pathKnowledgeLoader(world);
}


}  // namespace qov
