// Frame time of the interface drawing: a screen of texts in the vector font
// through the screen batch, on the recording device (the layer's own cost)
// and on the OpenGL device with Mesa's software renderer (what a frame
// costs headless), 800 x 600.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "graphics/batches.h"
#include "graphics/gfx_device.h"
#include "graphics/gfx_services.h"
#include "graphics/material_registry.h"
#include "graphics/texture_registry.h"
#include "platform/gfx_recording.h"
#include "tools/content/font.h"
#include "tools/content/font_writer.h"
#include "ui/font.h"
#include "ui/font_device.h"
#include "ui/font_draw.h"
#include "ui/font_raster.h"

namespace qov {
namespace {

bool StartDevice(bool recording) {
  GfxShutdown();
  if (recording) {
    GfxBackendFactory = [] { return std::unique_ptr<GfxApi>(new RecordingGfxApi()); };
  } else {
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    GfxBackendFactory = [] { return CreateOpenGlApi(); };
  }
  if (GfxInit(1, -1, 0, 0, 0) != 0) return false;
  if (GfxCreateDevice(nullptr, 0, 0) != 0) return false;
  static bool fontLoaded = false;
  if (!fontLoaded) {
    content::FontFileImage font;
    std::string error;
    std::string path = "/tmp/qov_bench_abc.abc";
    if (!content::BuildFontImage(content::HERSHEY_FOLDER, font, error) ||
        !content::WriteCharacterSet(path, font, FONT_VERSION, error) || !LoadCharacterSet(path.c_str())) {
      return false;
    }
    fontLoaded = true;
  }
  InstallDeviceFontLinks();
  CreateStandardTextures();
  return true;
}

void StopDevice() {
  RemoveDeviceFontLinks();
  ClearFontTextures();
  GfxShutdown();
  ReleaseAllMaterials(false);
  ReleaseAllTextures(false);
  GfxBackendFactory = [] { return CreateOpenGlApi(); };
}

// 40 lines of 60 characters with colour codes: a full options page.
void DrawInterfaceFrame() {
  BeginFrame();
  GfxClear(0, 1, 1);
  GfxSetBlendMode(1, 0, 0, 1);
  for (int line = 0; line < 40; ++line) {
    DrawText("^7Option row ^3value 0123456789 ^2on ^7text to the end of a line", -0.95f,
             -0.95f + 0.047f * float(line), 0.02f, 0.04f, 0xFFFFFFFF, CURSOR_NONE, 0);
  }
  FlushTextBatch();
  EndFrame();
  PresentFrame();
}

void BM_InterfaceFrame(benchmark::State& state) {
  bool recording = state.range(0) == 0;
  if (!StartDevice(recording)) {
    state.SkipWithError("no device");
    return;
  }
  GfxScreenWidth = 800;
  GfxScreenHeight = 600;
  for (auto _ : state) {
    if (recording) static_cast<RecordingGfxApi*>(GfxDevice)->ClearCalls();
    DrawInterfaceFrame();
  }
  StopDevice();
}
BENCHMARK(BM_InterfaceFrame)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace qov
