// MusicInit: the card's port from the ULTRASND entry of an environment block.
#include <gtest/gtest.h>

#include "music/music.h"

namespace {

TEST(MusicInit, PortFromUltrasnd) {
  struct Case {
    const char* entry;
    uint16_t port;
  } cases[] = {
      {"ULTRASND=240,3,3,5,5", 0x240},
      {"ULTRASND=220,1,1,11,7", 0x220},
      {"ULTRASND=290,", 0x290},
      {"ULTRASND=200,5", 0x200},
      {"ULTRASND=240", 0},         // no comma after the port
      {"ULTRASND=340,3,3,5,5", 0},  // not 2x0
      {"ULTRASND=2A0,3,3,5,5", 0},  // x is not a decimal digit
      {"ULTRASND=241,3,3,5,5", 0},
      {"ULTRASND= 240,3", 0},
      {"ULTRASND=", 0},
      {"ULTRASNDX=240,3", 0},
      {"XULTRASND=240,3", 0},
      {"ultrasnd=240,3", 0},
  };
  for (const Case& c : cases) {
    const char* environment[] = {"PATH=/bin", c.entry, "HOME=/root", nullptr};
    EXPECT_EQ(MusicInit(environment), c.port) << c.entry;
  }
}

TEST(MusicInit, NoVariableOrNoEnvironmentGivesNoCard) {
  const char* empty[] = {nullptr};
  const char* others[] = {"PATH=/bin", "BLASTER=A220 I5 D1", nullptr};
  EXPECT_EQ(MusicInit(empty), 0);
  EXPECT_EQ(MusicInit(others), 0);
  EXPECT_EQ(MusicInit(nullptr), 0);
}

// The first ULTRASND entry decides, as a lookup of the variable would.
TEST(MusicInit, FirstEntryDecides) {
  const char* environment[] = {"ULTRASND=250,1", "ULTRASND=240,3", nullptr};
  EXPECT_EQ(MusicInit(environment), 0x250);
}

}  // namespace
