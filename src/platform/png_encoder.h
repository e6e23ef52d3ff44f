// 8-bit paletted PNG images encoded by our own code, so that every host (the window, the page,
// the headless frames) writes the same bytes for the same picture: one IDAT of a zlib stream of
// one deflate block (greedy LZ77 matches, Huffman codes made for the block), rows unfiltered.
#pragma once
#include <cstddef>
#include <cstdint>

// The most bytes EncodePalettedPng writes for a width x height image: signature, IHDR, PLTE,
// IEND and the IDAT's zlib stream, its codes' table and at most 15 bits a byte.
constexpr size_t PalettedPngBound(int width, int height) {
  return 8 + 25 + 780 + 12 + 12 + 2 + 400 + (size_t(width) + 1) * size_t(height) * 15 / 8 + 8 + 4;
}
// Encodes pixels (rows from the top, one palette index each) with the 256 colours of `rgb`
// (red, green, blue bytes) into out, which holds PalettedPngBound bytes; returns the size.
size_t EncodePalettedPng(const uint8_t* pixels, int width, int height, const uint8_t* rgb, uint8_t* out);
