// The five fixed palettes, the running fade and the upload to the colour table.
// BuildPalettes writes the fixed palettes once; StartFade and StepFade write CurrentPalette
// and FadeDeltas; FrameStep and the timeline upload.
#pragma once
#include <cstdint>

constexpr int PaletteComponents = 768;
constexpr int FadeSteps = 256;

// 256 entries of red, green, blue; each component 8.8 fixed point, the high byte the 0..63 level.
struct Palette {
  uint16_t components[PaletteComponents];
};
static_assert(sizeof(Palette) == 1536);

extern Palette* BlackPalette;
extern Palette* FirePalette;
extern Palette* BluePalette;
extern Palette* GreenPalette;
extern Palette* GreyPalette;
extern Palette* CurrentPalette;  // allocated at start-up; changed only by StartFade, StepFade
extern int16_t* FadeDeltas;      // 768 per-step increments, written by StartFade

// The running fade, written by StartFade and StepFade.
struct PaletteFadeState {
  uint16_t stepsLeft = 0;  // steps still to apply; 0 at program start (no fade)
};
static_assert(sizeof(PaletteFadeState) == 2);
extern PaletteFadeState PaletteFade;

void BuildPalettes();
void StartFade(const Palette* source, const Palette* target);
void StepFade();
void UploadPalette(const Palette* palette);
// PaletteFade back to its state at program start (the buffers stay allocated).
void ResetPaletteState();
