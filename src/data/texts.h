// The eleven lines of lettering, in their stored order.
#pragma once

enum IntroText {
  TextNoTimeFor, TextDesign, TextMessages, TextSense, TextNothing, TextGrimwaterIsAfraid,
  TextToPresent, TextYouHaveBeenWatching, TextHopelessIntro, TextPlonkworthy, TextByGrimwater,
  IntroTextCount
};
extern const char* const IntroTexts[IntroTextCount];
