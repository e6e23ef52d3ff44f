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
extern uint16_t FadeStepsLeft;   // 0 at program start

void BuildPalettes();
void StartFade(const Palette* source, const Palette* target);
void StepFade();
void UploadPalette(const Palette* palette);
// Back to the state at program start (the buffers stay allocated).
void ResetPaletteState();
