// Writes a palette's 768 levels to the colour table through its two ports.
#include "palette/palette.h"

#include "platform/platform.h"

void UploadPalette(const Palette* palette) {
  WritePort(DacWriteIndexPort, 0);
  for (int n = 0; n < PaletteComponents; n++)
    WritePort(DacDataPort, uint8_t(palette->components[n] >> 8));
}
