// The 28 buffers of the intro, obtained once at start-up in this order and never freed.
#include <bit>
#include <cstdio>
#include <cstring>
#include <string>

#include "effects/effects_state.h"
#include "palette/palette.h"
#include "platform/platform.h"
#include "render3d/render3d_state.h"
#include "runtime/runtime.h"

uint8_t* MusicWorkArea = nullptr;

template <typename T>
static void** Slot(T*& pointer) {
  return reinterpret_cast<void**>(&pointer);
}

const BufferSlot BufferTable[BufferCount] = {
    {"MusicWorkArea", 16384, Slot(MusicWorkArea)},
    {"RingTable", 131072, Slot(RingTable)},
    {"TunnelTable", 131072, Slot(TunnelTable)},
    {"BumpNoise", 65536, Slot(BumpNoise)},
    {"LightMap", 65538, Slot(LightMap)},
    {"DepthBuffer", 128000, Slot(DepthBuffer)},
    {"Texture", 65536, Slot(Texture)},
    {"WarpGrid", 258084, Slot(WarpGrid)},
    {"DrawOrder", 256, Slot(DrawOrder)},
    {"SortScratch", 256, Slot(SortScratch)},
    {"SortCounters", 512, Slot(SortCounters)},
    {"PositionMatrix", 36, Slot(PositionMatrix)},
    {"NormalMatrix", 36, Slot(NormalMatrix)},
    {"CurrentPalette", 1536, Slot(CurrentPalette)},
    {"FadeDeltas", 1536, Slot(FadeDeltas)},
    {"HeightMap", 65536, Slot(HeightMap)},
    {"FrameBuffer", 64000, Slot(FrameBuffer)},
    {"BumpOffsetU", 65536, Slot(BumpOffsetU)},
    {"BumpOffsetV", 65536, Slot(BumpOffsetV)},
    {"FaceList", 384, Slot(FaceList)},
    {"WorkingObject", 1152, Slot(WorkingObject)},
    {"MorphDeltas", 1152, Slot(MorphDeltas)},
    {"Object0", 1152, Slot(ObjectStore[0])},
    {"Object1", 1152, Slot(ObjectStore[1])},
    {"Object2", 1152, Slot(ObjectStore[2])},
    {"Object3", 1152, Slot(ObjectStore[3])},
    {"Object4", 1152, Slot(ObjectStore[4])},
    {"FireBuffer", 35840, Slot(FireBuffer)},
};

void AllocateBuffers() {
  for (const BufferSlot& slot : BufferTable) *slot.target = Allocate(slot.bytes);
  CurrentTexture = Texture;
}

namespace {
struct TableFile {
  const char* name;
  const void* const* data;  // where the buffer's address is kept
  uint32_t bytes;
};
}  // namespace

bool WriteTables(const char* directory) {
  static_assert(std::endian::native == std::endian::little, "tables are written as they lie in memory");
  const TableFile files[] = {
      {"HeightMap", reinterpret_cast<const void* const*>(&HeightMap), 65536},
      {"Texture", reinterpret_cast<const void* const*>(&Texture), 65536},
      {"BumpNoise", reinterpret_cast<const void* const*>(&BumpNoise), 65536},
      {"BumpOffsetU", reinterpret_cast<const void* const*>(&BumpOffsetU), 65536},
      {"BumpOffsetV", reinterpret_cast<const void* const*>(&BumpOffsetV), 65536},
      {"LightMap", reinterpret_cast<const void* const*>(&LightMap), 65536},
      {"FireBuffer", reinterpret_cast<const void* const*>(&FireBuffer), 35840},
      {"RingTable", reinterpret_cast<const void* const*>(&RingTable), 128000},
      {"TunnelTable", reinterpret_cast<const void* const*>(&TunnelTable), 128000},
      {"FaceList", reinterpret_cast<const void* const*>(&FaceList), 384},
      {"Object0", reinterpret_cast<const void* const*>(&ObjectStore[0]), 1152},
      {"Object1", reinterpret_cast<const void* const*>(&ObjectStore[1]), 1152},
      {"Object2", reinterpret_cast<const void* const*>(&ObjectStore[2]), 1152},
      {"Object3", reinterpret_cast<const void* const*>(&ObjectStore[3]), 1152},
      {"Object4", reinterpret_cast<const void* const*>(&ObjectStore[4]), 1152},
      {"BlackPalette", reinterpret_cast<const void* const*>(&BlackPalette), 1536},
      {"FirePalette", reinterpret_cast<const void* const*>(&FirePalette), 1536},
      {"BluePalette", reinterpret_cast<const void* const*>(&BluePalette), 1536},
      {"GreenPalette", reinterpret_cast<const void* const*>(&GreenPalette), 1536},
      {"GreyPalette", reinterpret_cast<const void* const*>(&GreyPalette), 1536},
  };
  constexpr int FileCount = sizeof files / sizeof files[0];
  // Write every file under a temporary name first; rename them only when all are complete.
  std::string temporary[FileCount], final[FileCount];
  bool ok = true;
  int written = 0;
  for (; written < FileCount && ok; written++) {
    final[written] = std::string(directory) + "/" + files[written].name + ".bin";
    temporary[written] = final[written] + ".tmp";
    FILE* file = std::fopen(temporary[written].c_str(), "wb");
    if (!file) {
      ok = false;
      break;
    }
    // Buffers hold little-endian words already on the hosts we build for.
    ok = std::fwrite(*files[written].data, 1, files[written].bytes, file) == files[written].bytes;
    ok = std::fclose(file) == 0 && ok;
  }
  int renamed = 0;
  while (ok && renamed < FileCount) {
    ok = std::rename(temporary[renamed].c_str(), final[renamed].c_str()) == 0;
    if (ok) renamed++;
  }
  if (!ok) {
    for (int i = 0; i < FileCount; i++) {
      if (!temporary[i].empty()) std::remove(temporary[i].c_str());
      if (i < renamed) std::remove(final[i].c_str());
    }
  }
  return ok;
}
