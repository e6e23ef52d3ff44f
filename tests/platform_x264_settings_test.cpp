// --x264's changes to the encoder settings: each key changes its own setting of the default,
// parameters are replaced where given and added otherwise, and anything wrong is refused
// whole, leaving the settings as they were.
#include <gtest/gtest.h>

#include <string>

#include "platform/x264_settings.h"

namespace {

struct Change {
  const char* text;
  const char* preset;
  const char* tune;
  const char* crf;
  const char* params;
};

TEST(X264Settings, ChangesApplyKeyByKey) {
  const Change cases[] = {
      {"crf=18", "ultrafast", "animation", "18", "cabac=1:deblock=1,1"},
      {"preset=veryfast:tune=none", "veryfast", "none", "20", "cabac=1:deblock=1,1"},
      {"crf=19.5:deblock=0,-1", "ultrafast", "animation", "19.5", "cabac=1:deblock=0,-1"},
      {"ref=2:me=hex:cabac=0", "ultrafast", "animation", "20", "cabac=0:deblock=1,1:ref=2:me=hex"},
      // A later pair wins over an earlier one for the same key.
      {"crf=30:crf=0", "ultrafast", "animation", "0", "cabac=1:deblock=1,1"},
      {"crf=51:deblock=-6,6", "ultrafast", "animation", "51", "cabac=1:deblock=-6,6"},
  };
  for (const Change& c : cases) {
    X264Settings settings = DefaultX264Settings;
    char problem[400] = "";
    ASSERT_TRUE(ChangeX264Settings(settings, c.text, problem, sizeof problem)) << c.text << ": " << problem;
    EXPECT_STREQ(settings.preset, c.preset) << c.text;
    EXPECT_STREQ(settings.tune, c.tune) << c.text;
    EXPECT_STREQ(settings.crf, c.crf) << c.text;
    EXPECT_STREQ(settings.params, c.params) << c.text;
  }
}

TEST(X264Settings, WrongKeysAndValuesAreRefusedWhole) {
  const struct {
    const char* text;
    const char* problem;  // a part of the message
  } cases[] = {
      {"", "unknown setting ''"},
      {"crf", "crf must be a number from 0 to 51"},
      {"crf=", "crf must be"},
      {"crf=51.5", "crf must be"},
      {"crf=-1", "crf must be"},
      {"crf=20.", "crf must be"},
      {"crf=20.125", "crf must be"},
      {"crf=1e1", "crf must be"},
      {"preset=fastest", "preset must be one of ultrafast"},
      {"preset=", "preset must be"},
      {"tune=animation zerolatency", "tune must be"},
      {"deblock=1,7", "deblock must be ALPHA,BETA, each from -6 to 6"},
      {"deblock=1,", "deblock must be"},
      {"deblock=1", "deblock must be"},
      {"ref=0", "ref must be a whole number from 1 to 16"},
      {"ref=99999999999", "ref must be"},
      {"threads=4", "unknown setting 'threads'"},
      {"open-gop=1", "unknown setting 'open-gop'"},
      // The good pair before a bad one is not kept either.
      {"crf=10:bogus=1", "unknown setting 'bogus'"},
      {"crf=10:", "unknown setting ''"},
  };
  for (const auto& c : cases) {
    X264Settings settings = DefaultX264Settings;
    char problem[400] = "";
    EXPECT_FALSE(ChangeX264Settings(settings, c.text, problem, sizeof problem)) << c.text;
    EXPECT_NE(std::string(problem).find(c.problem), std::string::npos) << c.text << ": " << problem;
    EXPECT_STREQ(settings.crf, DefaultX264Settings.crf) << c.text;
    EXPECT_STREQ(settings.params, DefaultX264Settings.params) << c.text;
  }
}

TEST(X264Settings, EveryParameterAtItsLongestFits) {
  X264Settings settings = DefaultX264Settings;
  const char* all =
      "preset=superfast:tune=stillimage:crf=50.25:cabac=0:deblock=-6,-6:ref=16:bframes=16:b-adapt=2:subme=11:"
      "me=tesa:trellis=2:aq-mode=3:8x8dct=0:weightp=2:mixed-refs=0:fast-pskip=0:mbtree=0:rc-lookahead=250:"
      "scenecut=100:keyint=10000";
  char problem[400] = "";
  ASSERT_TRUE(ChangeX264Settings(settings, all, problem, sizeof problem)) << problem;
  EXPECT_STREQ(settings.params,
               "cabac=0:deblock=-6,-6:ref=16:bframes=16:b-adapt=2:subme=11:me=tesa:trellis=2:aq-mode=3:8x8dct=0:"
               "weightp=2:mixed-refs=0:fast-pskip=0:mbtree=0:rc-lookahead=250:scenecut=100:keyint=10000");
  EXPECT_STREQ(settings.crf, "50.25");
  EXPECT_STREQ(settings.tune, "stillimage");
}

}  // namespace
