// Start-up buffers and the ways out: the table's sizes and order, nothing allocated once the
// show runs, and the Escape path through Shutdown.
#include <gtest/gtest.h>
#include <malloc.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <new>

#include "effects/effects_state.h"
#include "music/music.h"
#include "palette/palette.h"
#include "platform/platform.h"
#include "runtime/runtime.h"
#include "test_support.h"

// Every operator new in this program is counted.
static std::atomic<uint64_t> NewCalls{0};
void* operator new(size_t bytes) {
  NewCalls++;
  if (void* block = std::malloc(bytes ? bytes : 1)) return block;
  throw std::bad_alloc();
}
void operator delete(void* block) noexcept { std::free(block); }
void operator delete(void* block, size_t) noexcept { std::free(block); }

TEST(Buffers, TableOrderAndSizesThenThePalettes) {
  const struct {
    const char* name;
    uint32_t bytes;
  } expected[BufferCount] = {
      {"MusicWorkArea", 16384}, {"RingTable", 131072},   {"TunnelTable", 131072},
      {"BumpNoise", 65536},     {"LightMap", 65538},     {"DepthBuffer", 128000},
      {"Texture", 65536},       {"WarpGrid", 258084},    {"DrawOrder", 256},
      {"SortScratch", 256},     {"SortCounters", 512},   {"PositionMatrix", 36},
      {"NormalMatrix", 36},     {"CurrentPalette", 1536}, {"FadeDeltas", 1536},
      {"HeightMap", 65536},     {"FrameBuffer", 64000},  {"BumpOffsetU", 65536},
      {"BumpOffsetV", 65536},   {"FaceList", 384},       {"WorkingObject", 1152},
      {"MorphDeltas", 1152},    {"Object0", 1152},       {"Object1", 1152},
      {"Object2", 1152},        {"Object3", 1152},       {"Object4", 1152},
      {"FireBuffer", 35840},
  };
  uint64_t tableBytes = 0;
  for (int i = 0; i < BufferCount; i++) {
    EXPECT_STREQ(BufferTable[i].name, expected[i].name) << "slot " << i;
    EXPECT_EQ(BufferTable[i].bytes, expected[i].bytes) << BufferTable[i].name;
    tableBytes += BufferTable[i].bytes;
  }
  EXPECT_EQ(tableBytes, 1170286u);

  Host = HostState{};
  AllocateBuffers();
  BuildPalettes();
  ASSERT_EQ(Host.allocationCount, 33u);
  for (int i = 0; i < BufferCount; i++) EXPECT_EQ(Host.allocationSizes[i], expected[i].bytes);
  for (int i = BufferCount; i < 33; i++) EXPECT_EQ(Host.allocationSizes[i], 1536u);
  EXPECT_EQ(Host.allocatedBytes, 1177966u);
  EXPECT_EQ(Effects.currentTexture, Texture);
  for (int i = 0; i < 16384; i++) ASSERT_EQ(MusicWorkArea[i], 0) << "buffers start zero-filled";
}

TEST(Buffers, NothingIsAllocatedOnceTheShowRuns) {
  ResetIntroState();
  Precalculate();
  SetVideoMode(VideoModeGraphics);
  MusicLoad(MusicWorkArea, 65536, nullptr, 0, 0);
  MusicStart(0);
  StartFade(BluePalette, GreenPalette);
  UploadPalette(CurrentPalette);

  uint32_t allocations = Host.allocationCount;
  uint64_t news = NewCalls.load();
  size_t heapInUse = mallinfo2().uordblks;
  for (int frame = 0; frame < 2000; frame++) {
    std::memset(FrameBuffer, 0, ScreenBytes);
    FrameStep();
    MusicGetPosition();
  }
  EXPECT_EQ(Host.allocationCount, allocations);
  EXPECT_EQ(NewCalls.load(), news);
  EXPECT_EQ(mallinfo2().uordblks, heapInUse);
}

TEST(Shutdown, EscapeShowsTheFrameSkipsItsStepsAndSignsOffOnce) {
  ResetIntroState();
  SetVideoMode(VideoModeGraphics);
  MusicStart(0);
  Effects.scrollSpeedU = 3;
  StartFade(FirePalette, BlackPalette);
  UploadPalette(CurrentPalette);
  std::memset(FrameBuffer, 7, ScreenBytes);
  Host.timerTicks = 2 * TimerHz;  // two seconds in: this frame counts many steps
  Host.scanCode = ScanCodeEscapePressed;

  testing::internal::CaptureStdout();
  int status = -1;
  try {
    FrameStep();
  } catch (const ProgramExited& exited) {
    status = exited.status;
  }
  std::string printed = testing::internal::GetCapturedStdout();

  EXPECT_EQ(status, 0);
  EXPECT_EQ(printed, SignOffText);  // once, with no line break
  EXPECT_EQ(std::strlen(SignOffText), 33u);
  EXPECT_EQ(Host.videoMode, VideoModeText);
  EXPECT_EQ(VgaMemory[0], 7);
  EXPECT_EQ(VgaMemory[ScreenBytes - 1], 7);
  EXPECT_GT(StepClock.frameSteps, 100u);   // counted ...
  EXPECT_EQ(Effects.scrollU, 0);         // ... but not applied
  EXPECT_EQ(PaletteFade.stepsLeft, 256);
}

TEST(Shutdown, EscapeReleasedOrOtherKeysAreIgnored) {
  for (uint8_t code : {uint8_t(0), ScanCodeEscapeReleased, uint8_t(28), uint8_t(57)}) {
    ResetIntroState();
    SetVideoMode(VideoModeGraphics);
    MusicStart(0);
    Host.scanCode = code;
    EXPECT_NO_THROW(FrameStep()) << "scan code " << int(code);
    EXPECT_EQ(Host.videoMode, VideoModeGraphics);
  }
}
