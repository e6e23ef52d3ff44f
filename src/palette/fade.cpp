// Fades between fixed palettes: 256 steps of a per-component delta in 8.8 fixed point.
#include "palette/palette.h"

#include <cstring>

Palette* CurrentPalette = nullptr;
int16_t* FadeDeltas = nullptr;
PaletteFadeState PaletteFade;

void StartFade(const Palette* source, const Palette* target) {
  PaletteFade.stepsLeft = FadeSteps;
  for (int n = 0; n < PaletteComponents; n++) {
    // 16-bit difference, arithmetic shift: the floor of the difference over 256.
    int16_t difference = int16_t(uint16_t(target->components[n] - source->components[n]));
    FadeDeltas[n] = int16_t(difference >> 8);
  }
  std::memcpy(CurrentPalette->components, source->components, sizeof(Palette));
}

void StepFade() {
  if (PaletteFade.stepsLeft == 0) return;
  PaletteFade.stepsLeft--;
  for (int n = 0; n < PaletteComponents; n++)
    CurrentPalette->components[n] = uint16_t(CurrentPalette->components[n] + FadeDeltas[n]);
}

void ResetPaletteState() { PaletteFade = PaletteFadeState{}; }
