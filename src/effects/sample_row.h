// SampleRow: the AVX2 sampling step shared by RenderWarp and the lookup renderers, the texels
// at a row's 320 texture indices written to the row's pixels.
#pragma once
#include <cstdint>

#include "platform/cpu.h"
#include "platform/platform.h"

#if PLONK_AVX2_PATHS
#include <immintrin.h>

// Sixteen pixels to a store: each texel is put into its byte of a vector straight from the load
// (two vectors of eight in turn, so that neither waits on the other). A plain byte store per
// pixel is slower, and so is a vector gather on the processors measured. With `halve`, each
// texel is halved, as the mirrored lookup shows it.
PLONK_TARGET_AVX2 inline void SampleRow(const uint8_t* texture, const uint16_t* index, uint8_t* pixels,
                                        bool halve) {
  for (int column = 0; column < ScreenWidth; column += 16) {
    const uint16_t* at = index + column;
    __m128i low = _mm_cvtsi32_si128(texture[at[0]]), high = _mm_cvtsi32_si128(texture[at[8]]);
    low = _mm_insert_epi8(low, texture[at[1]], 1), high = _mm_insert_epi8(high, texture[at[9]], 1);
    low = _mm_insert_epi8(low, texture[at[2]], 2), high = _mm_insert_epi8(high, texture[at[10]], 2);
    low = _mm_insert_epi8(low, texture[at[3]], 3), high = _mm_insert_epi8(high, texture[at[11]], 3);
    low = _mm_insert_epi8(low, texture[at[4]], 4), high = _mm_insert_epi8(high, texture[at[12]], 4);
    low = _mm_insert_epi8(low, texture[at[5]], 5), high = _mm_insert_epi8(high, texture[at[13]], 5);
    low = _mm_insert_epi8(low, texture[at[6]], 6), high = _mm_insert_epi8(high, texture[at[14]], 6);
    low = _mm_insert_epi8(low, texture[at[7]], 7), high = _mm_insert_epi8(high, texture[at[15]], 7);
    __m128i texels = _mm_unpacklo_epi64(low, high);
    // Halved byte by byte: the bit shifted in from the next byte is masked off.
    if (halve) texels = _mm_and_si128(_mm_srli_epi16(texels, 1), _mm_set1_epi8(0x7F));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(pixels + column), texels);
  }
}
#endif
