// The five fixed palettes. Entries 0..63 and 64..127 are ramps over i = 0..63; entries 128..255
// ramp at half the slope, entries 128 + 2k and 129 + 2k both at level k.
#include "palette/palette.h"

#include "platform/platform.h"

Palette* BlackPalette = nullptr;
Palette* FirePalette = nullptr;
Palette* BluePalette = nullptr;
Palette* GreenPalette = nullptr;
Palette* GreyPalette = nullptr;

static void SetEntry(Palette* palette, int entry, int red, int green, int blue) {
  palette->components[entry * 3 + 0] = uint16_t(red << 8);
  palette->components[entry * 3 + 1] = uint16_t(green << 8);
  palette->components[entry * 3 + 2] = uint16_t(blue << 8);
}

void BuildPalettes() {
  BlackPalette = static_cast<Palette*>(Allocate(sizeof(Palette)));
  FirePalette = static_cast<Palette*>(Allocate(sizeof(Palette)));
  BluePalette = static_cast<Palette*>(Allocate(sizeof(Palette)));
  GreenPalette = static_cast<Palette*>(Allocate(sizeof(Palette)));
  GreyPalette = static_cast<Palette*>(Allocate(sizeof(Palette)));
  for (int i = 0; i < 64; i++) {
    SetEntry(BlackPalette, i, 0, 0, 0);
    SetEntry(BlackPalette, 64 + i, 0, 0, 0);
    SetEntry(FirePalette, i, i, 0, 0);
    SetEntry(FirePalette, 64 + i, 63, i, 0);
    SetEntry(BluePalette, i, 0, 0, i);
    SetEntry(BluePalette, 64 + i, i, 0, 63);
    SetEntry(GreenPalette, i, 0, i, 0);
    SetEntry(GreenPalette, 64 + i, 0, i, 0);
    SetEntry(GreyPalette, i, i, i, i);
    SetEntry(GreyPalette, 64 + i, 63 - i, 63 - i, 63 - i);
  }
  for (int k = 0; k < 64; k++) {
    for (int entry = 128 + 2 * k; entry <= 129 + 2 * k; entry++) {
      SetEntry(BlackPalette, entry, 0, 0, 0);
      SetEntry(FirePalette, entry, k, k, k);
      SetEntry(BluePalette, entry, 0, 0, k);
      SetEntry(GreenPalette, entry, k, k, 0);
      SetEntry(GreyPalette, entry, 0, k, k);
    }
  }
}
