// Our PNG encoder against libpng's reader: every image decodes to its own pixels and palette,
// whatever its size and contents (runs longer than a match, repeats at deflate's farthest
// reach, noise that finds no match, colours on both sides of the 8- and 9-bit literal codes).
#include <gtest/gtest.h>
#include <png.h>

#include <cstdint>
#include <vector>

#include "platform/png_encoder.h"

namespace {

struct Case {
  const char* name;
  int width, height;
  uint8_t (*pixel)(int x, int y, int width);
};

uint32_t Noise(uint32_t n) {
  n = (n ^ 61) ^ (n >> 16);
  n *= 9;
  n ^= n >> 4;
  n *= 0x27d4eb2d;
  return n ^ (n >> 15);
}

const Case Cases[] = {
    {"one pixel", 1, 1, [](int, int, int) -> uint8_t { return 200; }},
    {"one colour, runs past the longest match", 320, 200, [](int, int, int) -> uint8_t { return 7; }},
    {"noise over every colour", 320, 200, [](int x, int y, int w) { return uint8_t(Noise(uint32_t(y * w + x))); }},
    {"stripes of the high colours", 321, 3, [](int x, int, int) { return uint8_t(144 + x % 112); }},
    // A row of noise repeated 32,768 bytes later: matches at deflate's farthest reach.
    {"a repeat 32 KiB back", 511, 130,
     [](int x, int y, int w) { return uint8_t(Noise(uint32_t((y * (w + 1) + x + 1) % 32768))); }},
    {"tall and narrow", 2, 3000, [](int x, int y, int) { return uint8_t((x + y / 7) * 37); }},
    {"a texture 256 x 256", 256, 256, [](int x, int y, int) { return uint8_t((x ^ y) + (Noise(uint32_t(x / 16 + y)) & 3)); }},
};

}  // namespace

TEST(PngEncoder, EveryImageDecodesToItsPixelsAndPalette) {
  uint8_t rgb[768];
  for (int i = 0; i < 768; i++) rgb[i] = uint8_t(i * 7 + i / 3);
  for (const Case& c : Cases) {
    SCOPED_TRACE(c.name);
    std::vector<uint8_t> pixels(size_t(c.width) * size_t(c.height));
    for (int y = 0; y < c.height; y++)
      for (int x = 0; x < c.width; x++) pixels[size_t(y) * size_t(c.width) + size_t(x)] = c.pixel(x, y, c.width);
    std::vector<uint8_t> png(PalettedPngBound(c.width, c.height));
    size_t size = EncodePalettedPng(pixels.data(), c.width, c.height, rgb, png.data());
    ASSERT_LE(size, png.size());

    png_image image = {};
    image.version = PNG_IMAGE_VERSION;
    ASSERT_TRUE(png_image_begin_read_from_memory(&image, png.data(), size)) << image.message;
    EXPECT_EQ(int(image.width), c.width);
    EXPECT_EQ(int(image.height), c.height);
    EXPECT_TRUE(image.format & PNG_FORMAT_FLAG_COLORMAP) << "paletted";
    EXPECT_EQ(image.colormap_entries, 256u);
    image.format = PNG_FORMAT_RGB_COLORMAP;
    std::vector<uint8_t> indices(PNG_IMAGE_SIZE(image)), colours(PNG_IMAGE_COLORMAP_SIZE(image));
    ASSERT_TRUE(png_image_finish_read(&image, nullptr, indices.data(), 0, colours.data())) << image.message;
    // libpng may hand back its own colour map order: compare the colours each pixel shows.
    size_t wrong = 0;
    for (size_t i = 0; i < pixels.size(); i++)
      for (int k = 0; k < 3; k++) wrong += colours[size_t(indices[i]) * 3 + size_t(k)] != rgb[size_t(pixels[i]) * 3 + size_t(k)];
    EXPECT_EQ(wrong, 0u);
  }
}

// The same picture gives the same bytes every time (the page and the window rely on it), and
// a plain picture is well compressed.
TEST(PngEncoder, TheSameBytesEveryTimeAndPlainPicturesSmall) {
  std::vector<uint8_t> pixels(64000, 3), first(PalettedPngBound(320, 200)), second(first.size());
  uint8_t rgb[768] = {};
  size_t a = EncodePalettedPng(pixels.data(), 320, 200, rgb, first.data());
  size_t b = EncodePalettedPng(pixels.data(), 320, 200, rgb, second.data());
  ASSERT_EQ(a, b);
  EXPECT_TRUE(std::equal(first.begin(), first.begin() + long(a), second.begin()));
  EXPECT_LT(a, 2000u);
}
