// Draws the program's icon (DrawIcon: the tunnel of the show in its fire colours with the letter
// P of the intro's own font) into a paletted PNG file.
// Usage: icon SIZE FILE.png (SIZE 16..1024 pixels a side)
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "palette/palette.h"
#include "platform/host.h"
#include "runtime/runtime.h"

int main(int argc, char** argv) {
  int size = argc == 3 ? std::atoi(argv[1]) : 0;
  if (size < 16 || size > 1024) {
    std::fputs("usage: icon SIZE FILE.png (SIZE 16..1024)\n", stderr);
    return 2;
  }

  AllocateBuffers();
  Precalculate();

  std::vector<uint8_t> drawn(size_t(size) * size);
  DrawIcon(drawn.data(), size);

  uint8_t levels[PaletteComponents];
  for (int i = 0; i < PaletteComponents; i++) levels[i] = uint8_t(FirePalette->components[i] >> 8);
  if (!WritePalettedPng(argv[2], drawn.data(), size, size, levels)) {
    std::fprintf(stderr, "icon: cannot write %s\n", argv[2]);
    return 1;
  }
  return 0;
}
