/*
 * Swaps the device layer's backend factory for one that makes a RecordingGfxApi, then starts the
 * layer through its normal calls. The destructor shuts it down before the OpenGL factory is put
 * back.
 */
#include "tests/support/recording_device.h"

#include "graphics/gfx_device.h"
#include "graphics/material_registry.h"
#include "graphics/texture_registry.h"

namespace qov::testing {

ScopedRecordingDevice::ScopedRecordingDevice(bool create, const std::function<void(RecordingGfxApi&)>& setUp) {
  GfxShutdown();
  GfxBackendFactory = [this, setUp] {
    auto api = std::make_unique<RecordingGfxApi>();
    api_ = api.get();
    if (setUp) setUp(*api);
    return std::unique_ptr<GfxApi>(std::move(api));
  };
  initResult = GfxInit(1, -1, 0, 0, 0);
  // createResult stays 0 when GfxInit failed, so initResult has to be checked first.
  if (create && initResult == 0) createResult = GfxCreateDevice(nullptr, 0, 0);
}

ScopedRecordingDevice::~ScopedRecordingDevice() {
  GfxShutdown();
  // What the registries keep without a device starts empty for the next test.
  ReleaseAllMaterials(false);
  ReleaseAllTextures(false);
  GfxBackendFactory = [] { return CreateOpenGlApi(); };
}

}  // namespace qov::testing
