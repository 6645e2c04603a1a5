/*
 * Helpers the AI code shares: skill clamping and labels, failure messages, and a
 * letters-and-digits filter on which the track short name is built.
 */
#include "ai/ai.h"

#include <cstdio>

#include "ui/message_lines.h"
#include "world/track_world.h"

namespace qov {

const float AI_SKILL_FACTOR[AI_SKILL_COUNT] = {0.68f, 0.76f, 0.84f, 0.92f, 1.0f};

namespace {

const char* const SKILL_LABELS[AI_SKILL_COUNT] = {"NEWBIE", "LEARNER", "OK", "QUICK", "PRO"};

}  // namespace

void ShowAiFailure(const char* text) { ShowMessage(text, &NamedColours[COLOUR_PASTEL_RED], -1); }

void ShowAiFileNotWritten(const char* path) {
  char line[MESSAGE_TEXT_SIZE];
  // A path too long for the line is cut, still terminated.
  snprintf(line, sizeof line, "Could not create file : %s", path);
  ShowErrorMessage(line);
}

int ClampAiSkill(int skill) { return skill < 0 ? 0 : (skill >= AI_SKILL_COUNT ? AI_SKILL_COUNT - 1 : skill); }

// Clamping first keeps the index inside the table: -1 gives "NEWBIE", 9 gives "PRO".
const char* AiSkillLabel(int skill) { return SKILL_LABELS[ClampAiSkill(skill)]; }

void FilterAlphanumeric(const char* text, size_t limit, char* out, size_t size) {
  // Without room even for the terminator, nothing is written.
  if (size == 0) return;
  size_t w = 0;
  // Null text gives an empty string; w + 1 < size keeps the last byte for the terminator.
  for (size_t r = 0; text && r < limit && text[r] && w + 1 < size; ++r) {
    unsigned char c = static_cast<unsigned char>(text[r]);
    // Only ASCII letters and digits: the byte values of other code pages
    // are letters in some locales.
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) out[w++] = static_cast<char>(c);
  }
  out[w] = 0;
}

void FormatTrackShortName(const TrackWorld& world, char* out, size_t size) {
  char letters[sizeof world.trackCode];
  // The field's own size is the limit, so an unterminated code is not read past its end.
  FilterAlphanumeric(world.trackCode, sizeof world.trackCode, letters, sizeof letters);
  for (char* c = letters; *c; ++c) {
    if (*c >= 'a' && *c <= 'z') *c = static_cast<char>(*c - 'a' + 'A');
  }
  snprintf(out, size, "%s%d%s", letters, static_cast<int>(world.configIndex), world.reversed ? "R" : "");
}

}  // namespace qov
