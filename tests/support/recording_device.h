// A graphics device for tests: the recording device behind the real device
// layer, started as the program starts it and ended with the scope.
#pragma once
#include <functional>
#include <memory>

#include "platform/gfx_recording.h"

namespace qov::testing {

class ScopedRecordingDevice {
 public:
  // With `create` the device itself is made too (else only GfxInit runs).
  explicit ScopedRecordingDevice(bool create = true,
                                 const std::function<void(RecordingGfxApi&)>& setUp = nullptr);
  ~ScopedRecordingDevice();
  ScopedRecordingDevice(const ScopedRecordingDevice&) = delete;
  ScopedRecordingDevice& operator=(const ScopedRecordingDevice&) = delete;

  RecordingGfxApi& api() { return *api_; }
  int initResult = 0;
  int createResult = 0;

 private:
  RecordingGfxApi* api_ = nullptr;
};

}  // namespace qov::testing
