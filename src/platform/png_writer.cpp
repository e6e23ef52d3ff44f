// 8-bit paletted PNG files, written through an output file (a temporary renamed when complete).
#include <png.h>

#include <csetjmp>
#include <cstdio>

#include "platform/host.h"
#include "platform/output_file.h"
#include "platform/platform.h"

namespace {

void WriteBytes(png_structp png, png_bytep data, size_t length) {
  auto* file = static_cast<OutputFile*>(png_get_io_ptr(png));
  WriteOutputFile(*file, data, length);  // a failure is kept in the file and seen at the end
}

void FlushNothing(png_structp) {}

// libpng reports errors by longjmp back here; nothing in this frame changes after setjmp.
bool EncodePng(OutputFile& file, const uint8_t* pixels, int width, int height, const png_color* colours) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  if (!png) return false;
  png_infop info = png_create_info_struct(png);
  if (!info || setjmp(png_jmpbuf(png)) != 0) {
    png_destroy_write_struct(&png, info ? &info : nullptr);
    return false;
  }
  png_set_write_fn(png, &file, WriteBytes, FlushNothing);
  png_set_IHDR(png, info, png_uint_32(width), png_uint_32(height), 8, PNG_COLOR_TYPE_PALETTE,
               PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_set_PLTE(png, info, colours, 256);
  png_write_info(png, info);
  for (int y = 0; y < height; y++) png_write_row(png, pixels + y * width);
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  return true;
}

}  // namespace

bool WritePalettedPng(const char* path, const uint8_t* pixels, int width, int height,
                      const uint8_t* levels, char* reason) {
  png_color colours[256];
  for (int i = 0; i < 256; i++) {
    colours[i].red = ExpandColourLevel(levels[i * 3]);
    colours[i].green = ExpandColourLevel(levels[i * 3 + 1]);
    colours[i].blue = ExpandColourLevel(levels[i * 3 + 2]);
  }
  static OutputFile file;  // a few kilobytes of names: kept off the stack
  bool ok = OpenOutputFile(file, path, OutputStdout::Refused, "the frame");
  if (ok && !EncodePng(file, pixels, width, height, colours)) {
    std::snprintf(file.reason, sizeof file.reason, "cannot encode the PNG file %s", path);
    file.failed = true;
  }
  ok = ok && CommitOutputFile(file);
  if (!ok) {
    AbandonOutputFile(file);
    if (reason) std::snprintf(reason, OutputReasonBytes, "%s", file.reason);
  }
  return ok;
}
