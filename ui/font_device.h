// The font's glyph batches on the device: texts in screen units go into the
// screen batch, texts in camera space into the world batch, each page of
// the font bound as a material of its own; the font pages are uploaded as
// textures and the font sees the display's shape.
#pragma once

#include "ui/font_batch.h"

namespace qov {

class DeviceGlyphBatch : public GlyphBatch {
 public:
  explicit DeviceGlyphBatch(bool world) : world_(world) {}
  void SetPage(int page) override;
  int AddVertex(const BatchVertex& vertex) override;
  void AddTriangle(int a, int b, int c) override;
  void Flush() override;
  void SetBlending(bool on) override;
  void SetCameraSpace(bool on) override;

 private:
  bool world_;
};

extern DeviceGlyphBatch DeviceScreenText;
extern DeviceGlyphBatch DeviceWorldText;

// Points the font's batches, page upload and display shape at the device;
// RemoveDeviceFontLinks puts the font's own defaults back.
void InstallDeviceFontLinks();
void RemoveDeviceFontLinks();
// The upload the font's pages go through: a 32-bit image of side `size`
// becomes the texture `name`, halved to the texture size limit.
bool CreateFontPageTexture(const char* name, const uint32_t* pixels, int size);

}  // namespace qov
