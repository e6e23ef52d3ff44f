#include "data/texts.h"

const char* const IntroTexts[IntroTextCount] = {
    "no time for",    "design",         "messages",    "sense",
    "nothing",        "Grimwater is afraid", "to present", "you have been watching",
    "hopeless intro", "Plonkworthy",    "by Grimwater",
};
