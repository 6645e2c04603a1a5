/*
 * Carries the font's batch calls over to the graphics device, where a flag in each batch object
 * picks the screen or the world batch. InstallDeviceFontLinks redirects the text pointers and font
 * links here, and RemoveDeviceFontLinks returns them to the recording batches and null links.
 */
#include "ui/font_device.h"

#include <cstdio>
#include <vector>

#include "core/device_caps.h"
#include "core/display.h"
#include "graphics/batches.h"
#include "graphics/material_registry.h"
#include "graphics/render_states.h"
#include "graphics/texture_files.h"
#include "graphics/texture_registry.h"
#include "graphics/transforms.h"
#include "ui/font_links.h"

namespace qov {

DeviceGlyphBatch DeviceScreenText(false);
DeviceGlyphBatch DeviceWorldText(true);

namespace {

Matrix4 savedView;

// Width over height of one screen, 4:3 while the size is unknown. With three screens 5760 x 1080
// gives 5.33 / 3 = 1.78.
float DisplayShape() {
  if (DisplayWidth <= 0 || DisplayHeight <= 0) return 4.0f / 3.0f;
  float aspect = static_cast<float>(DisplayWidth) / static_cast<float>(DisplayHeight);
  return GfxTripleScreen ? aspect / 3.0f : aspect;
}

}  // namespace

void DeviceGlyphBatch::SetPage(int page) {
  Material* material = nullptr;
  if (page >= 0) {
    char name[32];
    snprintf(name, sizeof name, "FONT%dALPHA", page);
    // Pre-lit: the vertex colour is the text colour.
    material = LookupMaterial(name, 0, 0, 1, 0);
    if (!material) material = GetMaterial(name, 0, 0, 1, 0);
  }
  if (world_) {
    SetWorldBatchMaterial(material);
  } else {
    SetScreenBatchMaterial(material);
  }
}

int DeviceGlyphBatch::AddVertex(const BatchVertex& v) {
  if (world_) return BatchWorldVertex(v.x, v.y, v.z, v.u, v.v, v.colour);
  return BatchScreenVertexUnit(v.x, v.y, v.u, v.v, v.colour);
}

void DeviceGlyphBatch::AddTriangle(int a, int b, int c) { BatchTriangle(a, b, c); }

void DeviceGlyphBatch::Flush() {
  if (world_) {
    FlushWorldBatch();
  } else {
    FlushScreenBatch();
  }
}

// What is pending must be drawn under the old blend mode, hence the flush first.
void DeviceGlyphBatch::SetBlending(bool on) {
  Flush();
  GfxSetBlendMode(on ? 1 : 0, 1, 1, 0);
}

// Vertices already batched belong to the view still set, so they are flushed before it changes.
// There is one saved view, so on and off calls must come in pairs and not nest.
void DeviceGlyphBatch::SetCameraSpace(bool on) {
  FlushWorldBatch();
  if (on) {
    savedView = ViewMatrix;
    GfxSetViewMatrix(nullptr);
  } else {
    GfxSetViewMatrix(&savedView);
  }
}

bool CreateFontPageTexture(const char* name, const uint32_t* pixels, int size) {
  if (size <= 0) return false;
  RgbaImage image;
  image.width = image.height = size;
  image.pixels.resize(size_t(size) * size * 4);
  for (size_t i = 0; i < size_t(size) * size; ++i) {
    uint32_t p = pixels[i];
    // Pixels arrive as alpha, red, green, blue from the top byte down and leave as RGBA bytes:
    // 0x80FF4020 becomes FF 40 20 80.
    image.pixels[4 * i] = static_cast<uint8_t>(p >> 16);
    image.pixels[4 * i + 1] = static_cast<uint8_t>(p >> 8);
    image.pixels[4 * i + 2] = static_cast<uint8_t>(p);
    image.pixels[4 * i + 3] = static_cast<uint8_t>(p >> 24);
  }
  while (image.width > MaxTextureSize && image.width > 1) HalveRgba(image, true);
  Texture* texture = CreateTexture(name, image.width, image.height, FMT_A4R4G4B4, false, -1, false);
  return texture && UploadTexturePixels(texture, image.pixels.data(), image.width, image.height, true);
}

void InstallDeviceFontLinks() {
  ScreenTextBatch = &DeviceScreenText;
  WorldTextBatch = &DeviceWorldText;
  FontLink.createTexture = CreateFontPageTexture;
  // The link holds the address of the limit, so a later change of its value is seen.
  FontLink.textureSizeLimit = &MaxTextureSize;
  FontLink.displayAspect = DisplayShape;
}

void RemoveDeviceFontLinks() {
  ScreenTextBatch = &RecordedScreenText;
  WorldTextBatch = &RecordedWorldText;
  FontLink.createTexture = nullptr;
  FontLink.textureSizeLimit = nullptr;
  FontLink.displayAspect = nullptr;
}

}  // namespace qov
