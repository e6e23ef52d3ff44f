// The text writer's geometry (doubling, the 14-pixel pen, the rows a line covers) and the
// Font: the glyphs the texts use bit for bit, a drawn glyph for every printable ASCII code.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "data/font.h"
#include "data/texts.h"
#include "effects/effects.h"
#include "test_support.h"

namespace {

constexpr uint8_t Background = 77;

struct Extent {
  int left = 320, right = -1, top = 200, bottom = -1, pixels = 0;
};

// Draws `text` at (x, y) into an image of background colour and returns where colour 1 went;
// any other value than the background or 1 fails the test.
Extent Draw(const char* text, int x, int y, uint8_t* image) {
  std::memset(image, Background, 64000);
  DrawText(text, x, y, image);
  Extent e;
  for (int k = 0; k < 64000; k++) {
    if (image[k] == Background) continue;
    EXPECT_EQ(image[k], 1) << "pixel " << k;
    int px = k % 320, py = k / 320;
    e.left = std::min(e.left, px), e.right = std::max(e.right, px);
    e.top = std::min(e.top, py), e.bottom = std::max(e.bottom, py);
    e.pixels++;
  }
  return e;
}

bool Blank(int code) {
  for (int row = 0; row < 16; row++)
    if (Font[code * 16 + row] != 0) return false;
  return true;
}

}  // namespace

TEST(Font, TheGlyphsOfTheTextsBitForBitAndEveryPrintableCodeDrawn) {
  const struct {
    int code;
    const char* rows;
  } given[] = {
      {32, "00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00"},
      {71, "00 00 7F C3 C1 C0 C0 CF C3 63 3F 03 03 02 00 00"},
      {80, "00 00 DE E7 C3 C3 C3 C3 E3 F3 DE C0 80 00 00 00"},
      {97, "00 00 00 00 00 7B C7 C3 C3 E7 7B 00 00 00 00 00"},
      {98, "00 00 00 DE E3 43 7E 63 43 47 FE 00 00 00 00 00"},
      {99, "00 00 00 00 00 7F E3 C0 C0 E3 7F 00 00 00 00 00"},
      {100, "00 00 7C C6 03 7F C7 C3 C3 E3 7E 00 00 00 00 00"},
      {101, "00 00 00 00 00 7E C3 FF C0 E1 7E 00 00 00 00 00"},
      {102, "00 00 00 07 18 30 30 30 30 31 FF 30 30 30 00 00"},
      {103, "00 00 00 00 00 7E C7 C3 C3 E3 7F C7 E3 7E 00 00"},
      {104, "00 00 C0 C0 C0 DE E3 C3 C3 C6 CF 00 00 00 00 00"},
      {105, "00 00 0C 18 00 38 18 18 18 18 18 00 00 00 00 00"},
      {107, "00 00 60 60 63 66 6C 78 6C 66 63 00 00 00 00 00"},
      {108, "00 00 70 30 30 30 30 30 30 32 3E 00 00 00 00 00"},
      {109, "00 00 00 00 00 EE DB DB DB DA DB 00 00 00 00 00"},
      {110, "00 00 00 00 00 DE E3 C3 C3 C6 CF 00 00 00 00 00"},
      {111, "00 00 00 00 00 7E C7 C3 C3 E3 7E 00 00 00 00 00"},
      {112, "00 00 00 00 00 BE C7 C3 C3 E3 FE C0 C0 C0 00 00"},
      {114, "00 00 00 00 00 DE E3 C3 FE CC C7 00 00 00 00 00"},
      {115, "00 00 00 00 00 7E C1 FE 03 83 7E 00 00 00 00 00"},
      {116, "00 00 10 30 FC 60 60 60 60 63 3E 00 00 00 00 00"},
      {117, "00 00 00 00 00 F3 63 C3 C3 C7 7B 00 00 00 00 00"},
      {118, "00 00 00 00 00 F6 63 C3 C3 C6 78 00 00 00 00 00"},
      {119, "00 00 00 00 00 DB 5B DB DB DB 3F 00 00 00 00 00"},
      {121, "00 00 00 00 00 C7 C3 63 36 1E 0C 0C 98 F0 00 00"},
  };
  for (const auto& g : given) {
    char* next = const_cast<char*>(g.rows);
    for (int row = 0; row < 16; row++) {
      unsigned long expected = std::strtoul(next, &next, 16);
      EXPECT_EQ(Font[g.code * 16 + row], expected) << "glyph " << g.code << " row " << row;
    }
  }
  for (int code : {0, 32, 255}) EXPECT_TRUE(Blank(code)) << "glyph " << code;
  for (int code = 33; code <= 126; code++) EXPECT_FALSE(Blank(code)) << "glyph " << code;
  for (const char* text : IntroTexts)
    for (const char* c = text; *c; c++) EXPECT_TRUE(*c == ' ' || !Blank(uint8_t(*c))) << *c;
}

TEST(Texts, TheElevenLinesInTheirStoredOrder) {
  const char* const expected[] = {"no time for", "design", "messages", "sense", "nothing",
                                  "Grimwater is afraid", "to present", "you have been watching",
                                  "hopeless intro", "Plonkworthy", "by Grimwater"};
  static_assert(sizeof expected / sizeof expected[0] == IntroTextCount);
  for (int i = 0; i < IntroTextCount; i++) EXPECT_STREQ(IntroTexts[i], expected[i]) << "text " << i;
}

TEST(DrawText, GeometryOfALine) {
  static uint8_t image[64000];
  // 19 characters: 20 + 14 * 18 + 16 - 1 = 287; glyph rows 2..13 give screen rows 34..57.
  Extent line = Draw("Grimwater is afraid", 20, 30, image);
  EXPECT_EQ(line.left, 20);
  EXPECT_EQ(line.right, 287);
  EXPECT_EQ(line.top, 34);
  EXPECT_EQ(line.bottom, 57);

  EXPECT_EQ(Draw("", 20, 30, image).pixels, 0);
  EXPECT_EQ(Draw("   ", 20, 30, image).pixels, 0);

  // A space advances the pen by 14: "a a" is "a" twice, 28 pixels apart.
  Extent pair = Draw("a a", 40, 60, image);
  Extent single = Draw("a", 40, 60, image);
  EXPECT_EQ(pair.pixels, 2 * single.pixels);
  EXPECT_EQ(pair.right, single.right + 28);

  // Each glyph bit covers two by two pixels, the most significant bit leftmost: "G" row 3 is
  // C3, so screen rows 36 and 37 hold glyph pixels 0..3 and 12..15 of the 16.
  Draw("G", 100, 30, image);
  for (int py : {36, 37}) {
    for (int column = 0; column < 16; column++) {
      bool set = column < 4 || column >= 12;
      EXPECT_EQ(image[py * 320 + 100 + column], set ? 1 : Background) << "column " << column;
    }
  }
  // Where the letters join they share a two-pixel column: "ll" spans 14 more pixels than "l"
  // ("l" has both its first and last glyph column blank, so the count simply doubles), while
  // "mm" shares the column where both m's are set, in glyph rows 6, 7, 8 and 10.
  Extent l = Draw("l", 0, 0, image);
  Extent ll = Draw("ll", 0, 0, image);
  EXPECT_EQ(ll.right - ll.left, l.right - l.left + 14);
  EXPECT_EQ(ll.pixels, 2 * l.pixels);
  Extent m = Draw("m", 0, 0, image);
  Extent mm = Draw("mm", 0, 0, image);
  EXPECT_EQ(mm.pixels, 2 * m.pixels - 4 * 4);
}
