/*
 * Compares drawn images with PNG files, and supplies the device and the images to compare. A test
 * of a rendered scene starts the device, draws, reads the back buffer, shrinks the image if the
 * stored picture is smaller, and then matches it. Starting a device changes the process's
 * environment and the global screen size, and shuts down the device before it.
 */
#include "tests/support/picture_match.h"

#include <cstdlib>
#include <vector>

#include "graphics/gfx_device.h"

namespace qov::testing {

namespace {

template <typename Image>
::testing::AssertionResult Match(const Image& drawn, const std::string& path, int tolerance, int maxDiffering) {
  // Any value of the variable counts, even 0. The new picture is read back and compared like any
  // other, so an update run also tests the file.
  if (getenv("QOV_UPDATE_PICTURES") && !WritePng(path, drawn)) {
    return ::testing::AssertionFailure() << "cannot write " << path;
  }
  Image expected;
  if (!ReadPng(path, expected)) return ::testing::AssertionFailure() << "missing " << path;
  // The loop below indexes both images by the size of the drawn one, so unequal sizes must end
  // here.
  if (expected.width != drawn.width || expected.height != drawn.height) {
    return ::testing::AssertionFailure() << path << " is " << expected.width << " x " << expected.height
                                         << ", the drawing " << drawn.width << " x " << drawn.height;
  }
  int differing = 0;
  for (size_t i = 0; i < drawn.pixels.size(); ++i) {
    // Channel values are counted, not pixels: an RGB pixel wrong in all three channels adds 3.
    // With a tolerance of 2, a difference of 2 passes and one of 3 counts.
    differing += std::abs(drawn.pixels[i] - expected.pixels[i]) > tolerance;
  }
  if (differing > maxDiffering) {
    return ::testing::AssertionFailure() << differing << " values differ from " << path
                                         << "; run with QOV_UPDATE_PICTURES=1 and look at it";
  }
  return ::testing::AssertionSuccess();
}

}  // namespace

::testing::AssertionResult MatchesPicture(const GreyImage& drawn, const std::string& path, int tolerance,
                                          int maxDiffering) {
  return Match(drawn, path, tolerance, maxDiffering);
}

::testing::AssertionResult MatchesPicture(const ColourImage& drawn, const std::string& path, int tolerance,
                                          int maxDiffering) {
  return Match(drawn, path, tolerance, maxDiffering);
}

GfxApi* StartOffscreenDevice(int width, int height, const char** why, bool rendererThreads) {
  // Set before GfxInit, since SDL and Mesa take these from the environment as they start.
  setenv("SDL_VIDEODRIVER", "offscreen", 1);
  setenv("LIBGL_ALWAYS_SOFTWARE", "1", 1);
  // Drawn on this thread: the same result every run, and no driver
  // threads left for the leak checker to stop at exit.
  if (rendererThreads) {
    // Removes the 0 that an earlier call without renderer threads may have left.
    unsetenv("LP_NUM_THREADS");
  } else {
    setenv("LP_NUM_THREADS", "0", 1);
  }
  GfxShutdown();
  if (GfxInit(1, -1, 1, 0, 0) != 0) {
    *why = "no OpenGL device here";
    return nullptr;
  }
  GfxScreenWidth = width;
  GfxScreenHeight = height;
  if (GfxCreateDevice(nullptr, 0, 0) != 0) {
    *why = "no OpenGL 3.3 context here";
    return nullptr;
  }
  return GfxDevice;
}

ColourImage ReadBackBufferImage(GfxApi& device) {
  std::vector<uint32_t> pixels;
  ColourImage image;
  if (!device.ReadBackBuffer(&pixels, &image.width, &image.height)) return ColourImage();
  image.pixels.reserve(pixels.size() * 3);
  for (uint32_t p : pixels) {
    // Red is in bits 16 to 23, green and blue below it, and the top byte is dropped: 0x00102030
    // gives 0x10, 0x20, 0x30.
    image.pixels.push_back(uint8_t(p >> 16));
    image.pixels.push_back(uint8_t(p >> 8));
    image.pixels.push_back(uint8_t(p));
  }
  return image;
}

// The factor must be at least 1. Columns and rows that fill no whole square are dropped (1283 wide
// by 4 gives 320), and the mean is rounded down.
ColourImage Shrunk(const ColourImage& image, int factor) {
  ColourImage out;
  out.width = image.width / factor;
  out.height = image.height / factor;
  out.pixels.assign(static_cast<size_t>(out.width) * out.height * 3, 0);
  for (int y = 0; y < out.height; ++y) {
    for (int x = 0; x < out.width; ++x) {
      for (int c = 0; c < 3; ++c) {
        int sum = 0;
        for (int dy = 0; dy < factor; ++dy) {
          for (int dx = 0; dx < factor; ++dx) {
            sum += image.pixels[3 * ((static_cast<size_t>(y) * factor + dy) * image.width + x * factor + dx) + c];
          }
        }
        out.pixels[3 * (static_cast<size_t>(y) * out.width + x) + c] = static_cast<uint8_t>(sum / (factor * factor));
      }
    }
  }
  return out;
}

}  // namespace qov::testing
