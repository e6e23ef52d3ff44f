// Writes a palette's 768 levels to the colour table through its two ports.
#include "palette/palette.h"

#include "platform/platform.h"

void UploadPalette(const Palette* palette) {
  uint8_t levels[PaletteComponents];
  for (int n = 0; n < PaletteComponents; n++) levels[n] = uint8_t(palette->components[n] >> 8);
  WritePort(DacWriteIndexPort, 0);
  WritePortBlock(DacDataPort, levels, PaletteComponents);
}
