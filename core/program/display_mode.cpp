#include "core/program/display_mode.h"

#include <algorithm>
#include <tuple>

#include "core/core.h"
#include "ui/font.h"
#include "ui/ui.h"

namespace qov {

GfxAdapter* GetCurrentAdapter() { return &CurrentGfxAdapter(); }

std::vector<DisplayModeEntry> BuildDisplayModeList(const std::vector<PlatformDisplayMode>& modes) {
  std::vector<DisplayModeEntry> list;
  auto add = [&list](const PlatformDisplayMode& m, int bits, int refresh) {
    DisplayModeEntry e;
    e.width = m.width;
    e.height = m.height;
    e.format = bits;
    e.is16Bit = bits == 16 ? 1 : 0;
    e.refresh = static_cast<uint8_t>(std::clamp(refresh, 0, 255));
    list.push_back(e);
  };
  for (const PlatformDisplayMode& m : modes) {
    if (m.width <= 0 || m.height <= 0) continue;
    for (int bits : {16, 32}) {
      add(m, bits, 0);
      if (m.refresh > 0) add(m, bits, m.refresh);
    }
  }
  auto key = [](const DisplayModeEntry& e) { return std::make_tuple(e.width, e.height, e.format, e.refresh); };
  std::sort(list.begin(), list.end(), [&](const DisplayModeEntry& a, const DisplayModeEntry& b) { return key(a) < key(b); });
  list.erase(std::unique(list.begin(), list.end(),
                         [&](const DisplayModeEntry& a, const DisplayModeEntry& b) { return key(a) == key(b); }),
             list.end());
  return list;
}

namespace {

// The last usable entry equal to a configured mode (16-bit flag, highest
// refresh, width, height); the list's order makes that the highest refresh
// rate that is not above the configured one.
int MatchMode(const GfxAdapter& adapter, const DisplayModeSetting& mode) {
  int found = -1;
  for (int i = 0; i < adapter.modeCount && i < static_cast<int>(adapter.modes.size()); ++i) {
    const DisplayModeEntry& e = adapter.modes[i];
    if (e.skip) continue;
    if (e.is16Bit == mode.sixteenBit && e.refresh <= mode.refresh && e.width == mode.width && e.height == mode.height) {
      found = i;
    }
  }
  return found;
}

void TakeMode(const DisplayModeEntry& e, DisplayModeSetting& mode) {
  mode.sixteenBit = e.is16Bit;
  mode.refresh = e.refresh;
  mode.width = e.width;
  mode.height = e.height;
}

}  // namespace

void ChooseDisplayMode(const GfxAdapter& adapter) {
  if (RunMode >= RUN_NOGFX) {
    DisplayModeIndex = 0;
    DisplayWidth = 0;
    DisplayHeight = 0;
    return;
  }
  DisplayModeIndex = MatchMode(adapter, ScreenInfo);
  for (int k = 0; k < 4; ++k) StoredModeIndex[k] = MatchMode(adapter, StoredDisplayModes[k]);
  if (DisplayModeIndex < 0) {
    // Nothing matched: the first usable mode, or better the last 16-bit
    // 1024 x 768 mode of at most 100 Hz. The index is the one of the mode
    // whose size is taken, so that the two always describe the same mode.
    int count = std::min(adapter.modeCount, static_cast<int>(adapter.modes.size()));
    int chosen = -1;
    for (int i = 0; i < count; ++i) {
      if (!adapter.modes[i].skip) {
        chosen = i;
        break;
      }
    }
    for (int i = 0; i < count; ++i) {
      const DisplayModeEntry& e = adapter.modes[i];
      if (!e.skip && e.is16Bit == 1 && e.refresh <= 100 && e.width == 1024 && e.height == 768) chosen = i;
    }
    DisplayModeIndex = chosen < 0 ? 0 : chosen;
    if (chosen >= 0) TakeMode(adapter.modes[chosen], ScreenInfo);
  }
  DisplayWidth = ScreenInfo.width;
  DisplayHeight = ScreenInfo.height;
}

void ToggleCursorClip() {
  ScreenOptions ^= CursorClipBit();
  UpdateCursorClip();
  const char* state = (ScreenOptions & CursorClipBit()) ? TX_3a_ctrcclip : TX_3a_ctrcfree;
  ShowMessage2(state, StartWindowed ? TX_3a_windotxt : TX_3a_fullstxt, &NamedColours[COLOUR_LIGHT_ORANGE]);
}

}  // namespace qov
