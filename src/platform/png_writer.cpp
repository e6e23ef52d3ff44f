// 8-bit paletted PNG files, written to a temporary name and renamed when complete.
#include <png.h>

#include <csetjmp>
#include <cstdio>
#include <string>

#include "platform/host.h"

static uint8_t ExpandLevel(uint8_t level) { return uint8_t((level << 2) | (level >> 4)); }

// libpng reports errors by longjmp back here; nothing in this frame changes after setjmp.
static bool EncodePng(FILE* file, const uint8_t* pixels, int width, int height,
                      const png_color* colours) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  if (!png) return false;
  png_infop info = png_create_info_struct(png);
  if (!info || setjmp(png_jmpbuf(png)) != 0) {
    png_destroy_write_struct(&png, info ? &info : nullptr);
    return false;
  }
  png_init_io(png, file);
  png_set_IHDR(png, info, png_uint_32(width), png_uint_32(height), 8, PNG_COLOR_TYPE_PALETTE,
               PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_set_PLTE(png, info, colours, 256);
  png_write_info(png, info);
  for (int y = 0; y < height; y++) png_write_row(png, pixels + y * width);
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  return true;
}

bool WritePalettedPng(const char* path, const uint8_t* pixels, int width, int height,
                      const uint8_t* levels) {
  png_color colours[256];
  for (int i = 0; i < 256; i++) {
    colours[i].red = ExpandLevel(levels[i * 3]);
    colours[i].green = ExpandLevel(levels[i * 3 + 1]);
    colours[i].blue = ExpandLevel(levels[i * 3 + 2]);
  }
  std::string temporary = std::string(path) + ".tmp";
  FILE* file = std::fopen(temporary.c_str(), "wb");
  if (!file) return false;
  bool ok = EncodePng(file, pixels, width, height, colours);
  ok = std::fclose(file) == 0 && ok;
  ok = ok && std::rename(temporary.c_str(), path) == 0;
  if (!ok) std::remove(temporary.c_str());
  return ok;
}
