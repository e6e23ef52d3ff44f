// The 28 buffers of the intro, obtained once at start-up in this order and never freed, each
// marked with what the show does with it once it plays (the seek's snapshot keeps the changed ones).
#include <bit>
#include <cstdio>
#include <cstring>

#include "effects/effects_state.h"
#include "palette/palette.h"
#include "platform/output_file.h"
#include "platform/platform.h"
#include "render3d/render3d_state.h"
#include "runtime/runtime.h"

uint8_t* MusicWorkArea = nullptr;

namespace {
// The sizes of the buffers that are also written as table files, each stated once for both
// lists. Where a buffer has room to spare, the file holds only the table in it.
constexpr uint32_t MapBytes = TextureSize * TextureSize;  // a 256x256 map, one byte a cell
constexpr uint32_t LightMapBufferBytes = MapBytes + 2;    // two spare bytes, never read
constexpr uint32_t LookupTableBytes = ScreenWidth * ScreenHeight * 2;  // a word a pixel
constexpr uint32_t LookupBufferBytes = 131072;  // the lookup table and 3,072 bytes never used
constexpr uint32_t FireBytes = FireColumns * FireRows;
constexpr uint32_t FaceListBytes = ObjectFaces * sizeof(Face);
constexpr uint32_t ObjectBytes = ObjectVertices * sizeof(Vertex);
constexpr uint32_t PaletteBytes = sizeof(Palette);
static_assert(LookupTableBytes == 128000 && FireBytes == 35840 && FaceListBytes == 384 &&
              ObjectBytes == 1152 && PaletteBytes == 1536);
}  // namespace

template <typename T>
static void** Slot(T*& pointer) {
  return reinterpret_cast<void**>(&pointer);
}

constexpr BufferUse Read = BufferUse::Read, Changed = BufferUse::Changed, Music = BufferUse::Music;

const BufferSlot BufferTable[BufferCount] = {
    {"MusicWorkArea", 16384, Slot(MusicWorkArea), Music},
    {"RingTable", LookupBufferBytes, Slot(RingTable), Read},
    {"TunnelTable", LookupBufferBytes, Slot(TunnelTable), Read},
    {"BumpNoise", MapBytes, Slot(BumpNoise), Read},
    {"LightMap", LightMapBufferBytes, Slot(LightMap), Read},
    {"DepthBuffer", 128000, Slot(DepthBuffer), Changed},
    {"Texture", MapBytes, Slot(Texture), Read},
    {"WarpGrid", 258084, Slot(WarpGrid), Changed},
    {"DrawOrder", 256, Slot(DrawOrder), Changed},
    {"SortScratch", 256, Slot(SortScratch), Changed},
    {"SortCounters", 512, Slot(SortCounters), Changed},
    {"PositionMatrix", 36, Slot(PositionMatrix), Changed},
    {"NormalMatrix", 36, Slot(NormalMatrix), Changed},
    {"CurrentPalette", PaletteBytes, Slot(CurrentPalette), Changed},
    {"FadeDeltas", PaletteBytes, Slot(FadeDeltas), Changed},
    {"HeightMap", MapBytes, Slot(HeightMap), Read},
    {"FrameBuffer", 64000, Slot(FrameBuffer), Changed},
    {"BumpOffsetU", MapBytes, Slot(BumpOffsetU), Read},
    {"BumpOffsetV", MapBytes, Slot(BumpOffsetV), Read},
    {"FaceList", FaceListBytes, Slot(FaceList), Read},
    {"WorkingObject", ObjectBytes, Slot(WorkingObject), Changed},
    {"MorphDeltas", ObjectBytes, Slot(MorphDeltas), Changed},
    {"Object0", ObjectBytes, Slot(ObjectStore[0]), Changed},
    {"Object1", ObjectBytes, Slot(ObjectStore[1]), Changed},
    {"Object2", ObjectBytes, Slot(ObjectStore[2]), Changed},
    {"Object3", ObjectBytes, Slot(ObjectStore[3]), Changed},
    {"Object4", ObjectBytes, Slot(ObjectStore[4]), Changed},
    {"FireBuffer", FireBytes, Slot(FireBuffer), Changed},
};

void AllocateBuffers() {
  for (const BufferSlot& slot : BufferTable) *slot.target = Allocate(slot.bytes);
  Effects.currentTexture = Texture;
  Drawing = DrawingBuffers{FrameBuffer, BumpOffsetU, BumpOffsetV, BumpOffsetPairs, LightMap};
}

namespace {
struct TableFile {
  const char* name;
  const void* const* data;  // where the buffer's address is kept
  uint32_t bytes;
};
}  // namespace

bool WriteTables(const char* directory, char* reason) {
  static_assert(std::endian::native == std::endian::little, "tables are written as they lie in memory");
  const TableFile files[] = {
      {"HeightMap", reinterpret_cast<const void* const*>(&HeightMap), MapBytes},
      {"Texture", reinterpret_cast<const void* const*>(&Texture), MapBytes},
      {"BumpNoise", reinterpret_cast<const void* const*>(&BumpNoise), MapBytes},
      {"BumpOffsetU", reinterpret_cast<const void* const*>(&BumpOffsetU), MapBytes},
      {"BumpOffsetV", reinterpret_cast<const void* const*>(&BumpOffsetV), MapBytes},
      {"LightMap", reinterpret_cast<const void* const*>(&LightMap), MapBytes},
      {"FireBuffer", reinterpret_cast<const void* const*>(&FireBuffer), FireBytes},
      {"RingTable", reinterpret_cast<const void* const*>(&RingTable), LookupTableBytes},
      {"TunnelTable", reinterpret_cast<const void* const*>(&TunnelTable), LookupTableBytes},
      {"FaceList", reinterpret_cast<const void* const*>(&FaceList), FaceListBytes},
      {"Object0", reinterpret_cast<const void* const*>(&ObjectStore[0]), ObjectBytes},
      {"Object1", reinterpret_cast<const void* const*>(&ObjectStore[1]), ObjectBytes},
      {"Object2", reinterpret_cast<const void* const*>(&ObjectStore[2]), ObjectBytes},
      {"Object3", reinterpret_cast<const void* const*>(&ObjectStore[3]), ObjectBytes},
      {"Object4", reinterpret_cast<const void* const*>(&ObjectStore[4]), ObjectBytes},
      {"BlackPalette", reinterpret_cast<const void* const*>(&BlackPalette), PaletteBytes},
      {"FirePalette", reinterpret_cast<const void* const*>(&FirePalette), PaletteBytes},
      {"BluePalette", reinterpret_cast<const void* const*>(&BluePalette), PaletteBytes},
      {"GreenPalette", reinterpret_cast<const void* const*>(&GreenPalette), PaletteBytes},
      {"GreyPalette", reinterpret_cast<const void* const*>(&GreyPalette), PaletteBytes},
  };
  constexpr int FileCount = sizeof files / sizeof files[0];
  // Every file is written to a temporary of its own first and put in place only when all are
  // complete; on any failure none is, and every table file there stays as it was.
  static OutputFile outputs[FileCount];  // their names take kilobytes: kept off the stack
  bool ok = true;
  for (int i = 0; i < FileCount && ok; i++) {
    char path[OutputPathBytes];
    std::snprintf(path, sizeof path, "%s/%s.bin", directory, files[i].name);
    // Buffers hold little-endian words already on the hosts we build for.
    ok = OpenOutputFile(outputs[i], path, OutputStdout::Refused, "the table") &&
         WriteOutputFile(outputs[i], *files[i].data, files[i].bytes);
  }
  for (int i = 0; i < FileCount && ok; i++) ok = CompleteOutputFile(outputs[i]);
  for (int i = 0; i < FileCount && ok; i++) ok = PlaceOutputFile(outputs[i]);
  for (int i = FileCount - 1; i >= 0 && !ok; i--) {
    if (outputs[i].reason[0]) std::snprintf(reason, OutputReasonBytes, "%s", outputs[i].reason);
    AbandonOutputFile(outputs[i]);
  }
  return ok;
}
