// Adapters, display modes and depth formats: what GfxInit finds before any
// window exists, and the present parameters made from the chosen mode.
#include <strings.h>

#include <algorithm>
#include <cstring>

#include "core/debug_log.h"
#include "graphics/gfx_device.h"

namespace qov {

// Finds what the graphics hardware offers before a device exists, and later turns the chosen mode
// into present parameters. GfxInit makes the backend and stores the caller's wishes in globals;
// GfxEnumerateModes then fills one GfxAdapters entry for each adapter that has a usable mode. For
// each adapter the modes are collected and sorted, their formats tested, and those without a
// matching depth format dropped. The wishes are also outputs: enumeration overwrites the depth
// class, the vertex shader switch and an undecided fog switch with what the hardware allows.
// GfxFillPresentParameters reads the current adapter, its modeIndex and the screen globals, so
// these must be set before it is called.
int GfxState = 0;
GfxApi* GfxDevice = nullptr;
int GfxScreenWidth = 800;
int GfxScreenHeight = 600;
int GfxWindowed = 1;
int GfxFogInShader = 0;
int UseHardwareVertexShaders = 1;
int DepthFormatClass = -1;
int GfxVerticalSync = 0;
int GfxWantedAdapter = 0;
uint8_t DepthClassAvailable[4] = {};
GfxAdapter GfxAdapters[MAX_ADAPTERS];
int GfxAdapterCount = 0;
int GfxCurrentAdapter = 0;
GfxPresentParameters GfxPresentParams;
int LockableBackBuffer = 0;
GfxCaps GfxDeviceCaps;

std::function<std::unique_ptr<GfxApi>()> GfxBackendFactory = [] { return CreateOpenGlApi(); };

// Owns the backend; GfxDevice points into it while it exists.
std::unique_ptr<GfxApi> GfxBackend;

namespace {

bool Is16BitFormat(int32_t f) { return f == FMT_R5G6B5 || f == FMT_X1R5G5B5 || f == FMT_A1R5G5B5; }

int DepthClassOf(int32_t f) {
  switch (f) {
    case FMT_D15S1: return 0;
    case FMT_D16: return 1;
    case FMT_D24X8:
    case FMT_D24S8:
    case FMT_D24X4S4: return 2;
    case FMT_D32: return 3;
    default: return -1;
  }
}

// A pixel format of one adapter and what device creation takes for it.
struct FormatChoice {
  int32_t format = FMT_UNKNOWN;
  bool usable = false;
  uint32_t behaviour = 0;
  int32_t depthFormat = FMT_UNKNOWN;
};

// Every mode of at least 640 x 480, with a refresh-0 twin after the
// first rate of each size and format, and the list of formats met.
void CollectModes(int adapter, std::vector<GfxDisplayMode>* modes, std::vector<FormatChoice>* formats) {
  // Modes are compared by size, format and rate, so a repeated one is dropped. If the adapter
  // reports 1024 x 768 in one format at 60 and then 75 Hz, the list gets 60, 0 and 75: the second
  // rate finds the twin already there.
  int n = GfxDevice->ModeCount(adapter);
  for (int i = 0; i < n; ++i) {
    GfxMode m;
    if (!GfxDevice->Mode(adapter, i, &m) || m.width < 640 || m.height < 480) continue;
    auto same = [&](const GfxDisplayMode& e, int refresh) {
      return e.width == m.width && e.height == m.height && e.format == m.format && e.refresh == refresh;
    };
    // The entry stores the rate in a uint8_t; clamping first keeps a larger rate from wrapping
    // round, and makes the duplicate test compare the value that is really stored.
    int refresh = std::clamp(m.refresh, 0, 255);
    if (std::any_of(modes->begin(), modes->end(), [&](const GfxDisplayMode& e) { return same(e, refresh); })) continue;
    GfxDisplayMode entry;
    entry.width = m.width;
    entry.height = m.height;
    entry.format = m.format;
    entry.refresh = static_cast<uint8_t>(refresh);
    modes->push_back(entry);
    if (refresh != 0 &&
        !std::any_of(modes->begin(), modes->end(), [&](const GfxDisplayMode& e) { return same(e, 0); })) {
      entry.refresh = 0;
      modes->push_back(entry);
    }
    if (std::none_of(formats->begin(), formats->end(), [&](const FormatChoice& f) { return f.format == m.format; })) {
      formats->push_back({m.format});
    }
  }
}

// A format is usable as display and back-buffer format with a
// depth format to go with it.
void CheckFormats(int adapter, GfxAdapter& record, std::vector<FormatChoice>* formats) {
  for (FormatChoice& f : *formats) {
    if (!GfxDevice->CheckDeviceType(adapter, f.format, f.format, false)) continue;
    record.canRenderWindowed = record.caps.canRenderWindowed ? 1 : 0;
    f.behaviour = 0;
    if (record.caps.vertexShaderVersion >= 0x101 && record.caps.hardwareTransformAndLight) {
      // Records what the hardware can do even when the caller switched hardware shaders off; only
      // the behaviour flag below depends on that switch.
      record.hardwareVertexProcessing = 1;
      if (UseHardwareVertexShaders) f.behaviour = CREATE_MIXED_VERTEXPROCESSING;
    }
    // Must come before PickDepthFormat, whose clamp would turn an undecided -1 into class 0. The
    // first format that gets here settles the class for the adapters that follow too.
    if (DepthFormatClass == -1) DepthFormatClass = record.hardwareVertexProcessing ? 2 : 1;
    if (f.behaviour == 0) f.behaviour = CREATE_SOFTWARE_VERTEXPROCESSING;
    f.usable = PickDepthFormat(adapter, f.format, &f.depthFormat);
  }
}

uint8_t AspectOf(int32_t width, int32_t height) {
  // Integer arithmetic: 1024 x 768 gives 1024 * 3 / 4 = 768 and so 0, while 3840 x 960 gives 2880
  // / 3 = 960 and so 1. 1280 x 1024 matches neither and gives 2.
  if (height == width * 3 / 4) return 0;
  if (height == (width * 3 / 4) / 3) return 1;
  return 2;
}

// The modes of one adapter; false when it has no usable mode.
bool FillAdapter(int adapter, GfxAdapter& record) {
  // The caller offers the same slot again after an adapter without usable modes, so whatever that
  // one left behind is cleared first.
  record = GfxAdapter();
  GfxDevice->AdapterIdentifier(adapter, &record.identifier);
  GfxDevice->DesktopMode(adapter, &record.desktop);
  std::vector<GfxDisplayMode> entries;
  // The desktop format is tested even if no listed mode has it, because a windowed back buffer
  // takes that format.
  std::vector<FormatChoice> formats{{record.desktop.format}};
  CollectModes(adapter, &entries, &formats);
  std::stable_sort(entries.begin(), entries.end(), CompareModes);
  GfxDevice->DeviceCaps(adapter, &record.caps);
  CheckFormats(adapter, record, &formats);
  for (const GfxDisplayMode& e : entries) {
    auto f = std::find_if(formats.begin(), formats.end(), [&](const FormatChoice& c) { return c.format == e.format; });
    if (f == formats.end() || !f->usable) continue;
    GfxDisplayMode m = e;
    m.behaviour = f->behaviour;
    m.depthFormat = f->depthFormat;
    m.aspect = AspectOf(m.width, m.height);
    m.is16Bit = Is16BitFormat(m.format) ? 1 : 0;
    record.modes.push_back(m);
  }
  record.modeCount = static_cast<int32_t>(record.modes.size());
  if (record.modeCount == 0) {
    WriteDebugLogf("adapter %d : no valid modes", adapter);
    return false;
  }
  record.modeIndex = 0;
  // The slot number and the device layer's number differ once an adapter was skipped: if adapter 0
  // has no usable mode, adapter 1 lands in slot 0 with ordinal 1. Backend calls need the ordinal.
  record.ordinal = adapter;
  WriteDebugLogf("adapter %d - valid modes : %d", adapter, record.modeCount);
  return true;
}

}  // namespace

// Sorts by width, height, format and then refresh rate, so a refresh-0 twin comes directly before
// the fixed rates of its size and format. Mode indices refer to this order.
bool CompareModes(const GfxDisplayMode& a, const GfxDisplayMode& b) {
  if (a.width != b.width) return a.width < b.width;
  if (a.height != b.height) return a.height < b.height;
  // Format numbers descending: the 16-bit formats come before the 32-bit ones.
  if (a.format != b.format) return a.format > b.format;
  return a.refresh < b.refresh;
}

// Takes the first depth format in the row of the preferred class that the adapter supports and
// that matches the display format. With class 2 on an adapter that offers only D16, the three
// 24-bit formats and D32 fail, D16 is taken and the class becomes 1. When nothing fits it returns
// false and leaves the output and the class untouched.
bool PickDepthFormat(int adapterOrdinal, int32_t displayFormat, int32_t* depthFormat) {
  static const int32_t ORDER[4][6] = {
      {FMT_D15S1, FMT_D16, FMT_D24X8, FMT_D24S8, FMT_D24X4S4, FMT_D32},
      {FMT_D16, FMT_D24X8, FMT_D24S8, FMT_D24X4S4, FMT_D32, FMT_D15S1},
      {FMT_D24X8, FMT_D24S8, FMT_D24X4S4, FMT_D32, FMT_D16, FMT_D15S1},
      {FMT_D32, FMT_D24X8, FMT_D24S8, FMT_D24X4S4, FMT_D16, FMT_D15S1},
  };
  const int32_t* order = ORDER[std::clamp(DepthFormatClass, 0, 3)];
  bool found = false;
  // The loop goes on after the first match so that DepthClassAvailable records every class that
  // works; the flags add up over all formats and adapters until GfxInit clears them.
  for (int i = 0; i < 6; ++i) {
    int32_t f = order[i];
    if (!GfxDevice->CheckDeviceFormat(adapterOrdinal, displayFormat, USAGE_DEPTHSTENCIL, RTYPE_SURFACE, f)) continue;
    if (!GfxDevice->CheckDepthStencilMatch(adapterOrdinal, displayFormat, displayFormat, f)) continue;
    DepthClassAvailable[DepthClassOf(f)] = 1;
    if (!found) {
      found = true;
      *depthFormat = f;
      // Later formats of the adapter start from the class that worked.
      DepthFormatClass = DepthClassOf(f);
    }
  }
  return found;
}

// Returns 0 when no adapter is usable. The wanted number counts the accepted adapters, not those
// of the device layer, and one out of range falls back to 0.
int GfxEnumerateModes(int wanted) {
  int count = GfxDevice->AdapterCount();
  WriteDebugLogf("number of adapters : %d", count);
  GfxAdapterCount = 0;
  for (int adapter = 0; adapter < count && GfxAdapterCount < MAX_ADAPTERS; ++adapter) {
    if (FillAdapter(adapter, GfxAdapters[GfxAdapterCount])) ++GfxAdapterCount;
  }
  if (GfxAdapterCount == 0) return 0;
  GfxCurrentAdapter = wanted >= 0 && wanted < GfxAdapterCount ? wanted : 0;
  if (GfxAdapterCount > 1) WriteDebugLogf("using adapter : %d", GfxCurrentAdapter);
  const GfxAdapter& current = GfxAdapters[GfxCurrentAdapter];
  // Only an undecided -1 is settled here, by a case-sensitive search of the adapter's description;
  // a caller's 0 or 1 stands.
  if (GfxFogInShader == -1) {
    const char* d = current.identifier.description;
    GfxFogInShader = strstr(d, "RADEON") || strstr(d, "Parhelia") ? 1 : 0;
  }
  if (UseHardwareVertexShaders && !current.hardwareVertexProcessing) UseHardwareVertexShaders = 0;
  return 1;
}

// Returns 0 without looking at its arguments when the layer is already up, -1 without a backend
// and -2 without a usable mode. After either failure the state stays 0, so a later call can try
// again.
int GfxInit(int useHardwareVertexShaders, int depthFormatClass, int fogInShader, int verticalSync, int adapter) {
  if (GfxState != 0) return 0;
  GfxBackend = GfxBackendFactory ? GfxBackendFactory() : nullptr;
  if (!GfxBackend) return -1;
  GfxDevice = GfxBackend.get();
  // Enumeration reads and changes these globals, so they have to hold the caller's wishes before
  // it starts.
  UseHardwareVertexShaders = useHardwareVertexShaders;
  DepthFormatClass = depthFormatClass;
  GfxVerticalSync = verticalSync;
  GfxWantedAdapter = adapter;
  memset(DepthClassAvailable, 0, sizeof DepthClassAvailable);
  GfxScreenWidth = 800;
  GfxScreenHeight = 600;
  GfxWindowed = 1;
  GfxTripleScreen = 0;
  GfxFogInShader = fogInShader;
  if (!GfxEnumerateModes(adapter)) {
    // The plain pointer is cleared before its owner lets the backend go, so it never points at a
    // destroyed object.
    GfxDevice = nullptr;
    GfxBackend.reset();
    return -2;
  }
  GfxState = 1;
  return 0;
}

GfxAdapter& CurrentGfxAdapter() { return GfxAdapters[std::clamp(GfxCurrentAdapter, 0, MAX_ADAPTERS - 1)]; }

void GfxFillPresentParameters(int lockable) {
  LockableBackBuffer = lockable;
  GfxPresentParams = GfxPresentParameters();
  const GfxAdapter& adapter = CurrentGfxAdapter();
  // Keeps the back buffer at 8 x 8 pixels or more, even for a window shrunk to nothing.
  GfxPresentParams.backBufferWidth = std::max(GfxScreenWidth, 8);
  GfxPresentParams.backBufferHeight = std::max(GfxScreenHeight, 8);
  GfxPresentParams.backBufferCount = 1;
  GfxPresentParams.swapEffect = SWAPEFFECT_DISCARD;
  GfxPresentParams.window = GfxDeviceWindow;
  GfxPresentParams.windowed = GfxWindowed;
  GfxPresentParams.autoDepthStencil = 1;
  // With a modeIndex outside the list the defaults remain, and the depth format stays FMT_UNKNOWN.
  GfxDisplayMode mode;
  if (adapter.modeIndex >= 0 && adapter.modeIndex < static_cast<int>(adapter.modes.size())) {
    mode = adapter.modes[static_cast<size_t>(adapter.modeIndex)];
  }
  GfxPresentParams.depthStencilFormat = mode.depthFormat;
  if (lockable) GfxPresentParams.flags |= PRESENTFLAG_LOCKABLE_BACKBUFFER;
  // A window shares the desktop's format and keeps the default refresh rate and interval. Vertical
  // sync counts only in full screen, where it also asks for a second back buffer.
  if (GfxWindowed) {
    GfxPresentParams.backBufferFormat = adapter.desktop.format;
  } else {
    GfxPresentParams.backBufferFormat = mode.format;
    GfxPresentParams.refreshRate = mode.refresh;
    GfxPresentParams.backBufferCount = GfxVerticalSync ? 2 : 1;
    GfxPresentParams.presentationInterval = GfxVerticalSync ? PRESENT_INTERVAL_ONE : PRESENT_INTERVAL_IMMEDIATE;
  }
}

}  // namespace qov
