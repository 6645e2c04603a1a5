/*
 * Times two pieces of interface work: building, drawing and clicking an options page, and typing a
 * chat line. The page benchmark first sets up a temporary folder with sample font and pictures and
 * a recording graphics device, which stands in for a real one until the set-up object is
 * destroyed. Every pass then rebuilds the page's controls, draws them, feeds in one mouse click
 * and drops the recorded calls. The typing benchmark needs none of this and works on a text field
 * alone.
 */
#include <benchmark/benchmark.h>

#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "core/config.h"
#include "core/display.h"
#include "core/input_state.h"
#include "core/start_options.h"
#include "graphics/gfx_device.h"
#include "graphics/gfx_services.h"
#include "graphics/material_registry.h"
#include "graphics/texture_registry.h"
#include "platform/files.h"
#include "platform/gfx_recording.h"
#include "tools/content/font.h"
#include "tools/content/interface_pictures.h"
#include "ui/controls.h"
#include "ui/font.h"
#include "ui/font_device.h"
#include "ui/font_raster.h"
#include "ui/interface_colours.h"
#include "ui/interface_draw.h"
#include "ui/message_lines.h"
#include "ui/option_rows.h"
#include "ui/popups.h"
#include "ui/screen.h"
#include "ui/text_entry.h"

namespace qov {
namespace {

// The sample font and box pictures in a folder of their own, on the
// recording device.
class InterfaceWorld {
 public:
  InterfaceWorld() {
    char pattern[] = "/tmp/qov-bench-XXXXXX";
    // mkdtemp writes the folder's final name over the X's, so the pattern has to be a writable
    // array.
    folder_ = mkdtemp(pattern);
    // The relative data paths below resolve inside the new folder only after this change of
    // directory.
    if (chdir(folder_.c_str()) != 0) return;
    std::string error;
    MakeDirectories("data\\abc");
    MakeDirectories("data\\pic");
    content::WriteSampleFont("data", error);
    content::WriteInterfacePictures("data", error);
    GfxShutdown();
    // The device owns the recording object; api_ only borrows it. The lambda holds this, so the
    // destructor must replace the factory before the object goes.
    GfxBackendFactory = [this] {
      auto api = std::make_unique<RecordingGfxApi>();
      api_ = api.get();
      return std::unique_ptr<GfxApi>(std::move(api));
    };
    GfxInit(1, -1, 0, 0, 0);
    GfxCreateDevice(nullptr, 0, 0);
    InstallDeviceFontLinks();
    LoadCharacterSet("data\\abc\\abc.abc");
    CreateStandardTextures();
    LoadInterfaceConfig();
    InitTextColours();
    MsgTextSize = 0.045f;
    RunMode = RUN_GAME;
    DisplayWidth = 800;
    DisplayHeight = 600;
  }
  ~InterfaceWorld() {
    ShutdownGraphics();
    ReleaseAllMaterials(false);
    ReleaseAllTextures(false);
    ClearFontTextures();
    FreeCharacterSet();
    GfxBackendFactory = [] { return CreateOpenGlApi(); };
    // With an error code, remove_all reports a failed delete instead of throwing out of the
    // destructor.
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
  }
  // Keeps the recording from growing over the run.
  void Forget() {
    // Still null when the constructor returned early or the factory never ran.
    if (!api_) return;
    api_->ClearCalls();
    api_->draws.clear();
  }

 private:
  std::string folder_;
  RecordingGfxApi* api_ = nullptr;
};

Screen* KeepFrame(Screen* s) { return s; }

// One frame of an options page: the heading, 16 rows of labels, bars,
// choices and cycles with help buttons, the corner buttons and four message
// lines, drawn, then a click on one of its choices.
void BM_OptionsPageFrame(benchmark::State& state) {
  InterfaceWorld world;
  Screen page{};
  Screen::Init(&page, nullptr, KeepFrame, Screen::DefaultEvent, nullptr, 0);
  static const char* names[3] = {"low", "medium", "high"};
  static const char** list[3] = {&names[0], &names[1], &names[2]};
  float values[16] = {};
  int choices[16] = {};
  for (int i = 0; i < 4; ++i) ShowMessage("^3Host^7 : message line", &NamedColours[COLOUR_LIGHT_GREY], -1);
  MouseEvent press{}, release{};
  press.x = release.x = 500;
  press.y = release.y = 200;
  press.press = 1;
  release.release = 1;
  for (auto _ : state) {
    ClearControls();
    SetScreenTitle("Options", 0, 0.3f, 0);
    for (int row = 0; row < 16; ++row) {
      // Rows run from -0.8 (row 0) to 0.7 (row 15); the eight odd ones are bars, the eight even
      // ones choices.
      float y = -0.8f + 0.1f * static_cast<float>(row);
      if (row % 2) {
        AddFloatRow(&page, "Value %.2f :", y, &values[row], 0.0f, 1.0f, "help", nullptr);
      } else {
        AddChoiceRow(&page, "Detail :", y, &choices[row], 3, list, nullptr, "help", 0);
      }
    }
    AddBackButton(&page, 0, nullptr, nullptr);
    AddGoButton(&page, 1, nullptr, nullptr, 0.0f);
    DrawInterface();
    HandleControlMouse(&page, &press);
    HandleControlMouse(&page, &release);
    world.Forget();
  }
  // Each pass builds the same page, so the count left by the last one holds for all.
  state.SetItemsProcessed(state.iterations() * Controls.count);
}
BENCHMARK(BM_OptionsPageFrame);

// A chat line typed character by character: every key re-encodes the field.
void BM_TypeChatLine(benchmark::State& state) {
  for (auto _ : state) {
    TextEntryField field;
    field.Init(96, nullptr, 0, ENTRY_NORMAL);
    // The letters wrap after z: key 25 is z, key 26 is a again, and the last, key 94, is q.
    for (int i = 0; i < 95; ++i) field.HandleKey('a' + i % 26);
    benchmark::DoNotOptimize(field.text);
  }
  // One item is one key, so the rate reads as keys per second.
  state.SetItemsProcessed(state.iterations() * 95);
}
BENCHMARK(BM_TypeChatLine);

}  // namespace
}  // namespace qov
