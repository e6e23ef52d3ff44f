// The PNG encoder: chunks with their CRCs, a zlib stream of one fixed-Huffman deflate block,
// matches found by a hash of three bytes and a bounded chain of earlier places.
#include "platform/png_encoder.h"

#include <cstring>

namespace {

constexpr int WindowBytes = 32768;  // deflate's reach back
constexpr int HashBits = 15;
constexpr int ChainProbes = 64;     // earlier places tried per position (the same on every host)
constexpr int MinMatch = 3, MaxMatch = 258;

uint32_t CrcTable[256];

void MakeCrcTable() {
  if (CrcTable[1]) return;
  for (uint32_t n = 0; n < 256; n++) {
    uint32_t c = n;
    for (int k = 0; k < 8; k++) c = c & 1 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
    CrcTable[n] = c;
  }
}

uint32_t Crc(const uint8_t* bytes, size_t size) {
  uint32_t c = 0xFFFFFFFFu;
  for (size_t i = 0; i < size; i++) c = CrcTable[(c ^ bytes[i]) & 0xFF] ^ (c >> 8);
  return c ^ 0xFFFFFFFFu;
}

void Put32(uint8_t* at, uint32_t value) {
  at[0] = uint8_t(value >> 24);
  at[1] = uint8_t(value >> 16);
  at[2] = uint8_t(value >> 8);
  at[3] = uint8_t(value);
}

// Bits into bytes, lowest bit first, as deflate packs them.
struct BitWriter {
  uint8_t* out;
  size_t size;
  uint32_t bits;
  int count;
  void Put(uint32_t value, int width) {
    bits |= value << count;
    count += width;
    while (count >= 8) {
      out[size++] = uint8_t(bits);
      bits >>= 8;
      count -= 8;
    }
  }
  // A Huffman code goes most significant bit first.
  void PutCode(uint32_t code, int width) {
    uint32_t reversed = 0;
    for (int i = 0; i < width; i++) reversed |= ((code >> i) & 1) << (width - 1 - i);
    Put(reversed, width);
  }
  void Flush() {
    if (count > 0) out[size++] = uint8_t(bits);
    bits = 0;
    count = 0;
  }
};

// The fixed literal/length code of deflate.
void PutLiteral(BitWriter& w, int symbol) {
  if (symbol < 144) w.PutCode(uint32_t(0x30 + symbol), 8);
  else if (symbol < 256) w.PutCode(uint32_t(0x190 + symbol - 144), 9);
  else if (symbol < 280) w.PutCode(uint32_t(symbol - 256), 7);
  else w.PutCode(uint32_t(0xC0 + symbol - 280), 8);
}

const uint16_t LengthBase[29] = {3,  4,  5,  6,  7,  8,  9,  10, 11,  13,  15,  17,  19,  23, 27,
                                 31, 35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 258};
const uint8_t LengthExtra[29] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2, 2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
const uint16_t DistanceBase[30] = {1,   2,   3,   4,   5,   7,    9,    13,   17,   25,   33,   49,   65,    97,    129,
                                   193, 257, 385, 513, 769, 1025, 1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577};
const uint8_t DistanceExtra[30] = {0, 0, 0, 0, 1, 1, 2, 2, 3, 3, 4, 4, 5, 5, 6, 6, 7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13};

void PutMatch(BitWriter& w, int length, int distance) {
  int l = 28;
  while (LengthBase[l] > length) l--;
  PutLiteral(w, 257 + l);
  w.Put(uint32_t(length - LengthBase[l]), LengthExtra[l]);
  int d = 29;
  while (DistanceBase[d] > distance) d--;
  w.PutCode(uint32_t(d), 5);
  w.Put(uint32_t(distance - DistanceBase[d]), DistanceExtra[d]);
}

// The zlib stream of data: header, one final fixed-Huffman block, Adler-32.
size_t Deflate(const uint8_t* data, size_t size, uint8_t* out) {
  static int32_t head[1 << HashBits];
  static int32_t previous[WindowBytes];
  for (int32_t& h : head) h = -1;
  BitWriter w{out, 0, 0, 0};
  w.Put(0x78, 8);
  w.Put(0x01, 8);  // 32 KiB window, no dictionary; (0x78 << 8 | 0x01) is a multiple of 31
  w.Put(1, 1);     // the final block
  w.Put(1, 2);     // fixed Huffman codes
  auto hashAt = [&](size_t i) {
    return int((uint32_t(data[i]) << 10 ^ uint32_t(data[i + 1]) << 5 ^ data[i + 2]) & ((1u << HashBits) - 1));
  };
  auto insert = [&](size_t i) {
    if (i + MinMatch > size) return;
    int h = hashAt(i);
    previous[i % WindowBytes] = head[h];
    head[h] = int32_t(i);
  };
  size_t i = 0;
  while (i < size) {
    int bestLength = 0, bestDistance = 0;
    if (i + MinMatch <= size) {
      int32_t candidate = head[hashAt(i)];
      size_t longest = size - i < size_t(MaxMatch) ? size - i : size_t(MaxMatch);
      for (int probe = 0; probe < ChainProbes && candidate >= 0 && i - size_t(candidate) <= size_t(WindowBytes);
           probe++) {
        size_t length = 0;
        while (length < longest && data[size_t(candidate) + length] == data[i + length]) length++;
        if (int(length) > bestLength) {
          bestLength = int(length);
          bestDistance = int(i - size_t(candidate));
          if (length == longest) break;
        }
        int32_t next = previous[size_t(candidate) % WindowBytes];
        if (next >= candidate) break;  // a slot already reused by a later place
        candidate = next;
      }
    }
    if (bestLength >= MinMatch) {
      PutMatch(w, bestLength, bestDistance);
      for (int k = 0; k < bestLength; k++) insert(i + size_t(k));
      i += size_t(bestLength);
    } else {
      PutLiteral(w, data[i]);
      insert(i);
      i++;
    }
  }
  PutLiteral(w, 256);  // end of block
  w.Flush();
  uint32_t a = 1, b = 0;
  for (size_t k = 0; k < size; k++) {
    a = (a + data[k]) % 65521;
    b = (b + a) % 65521;
  }
  Put32(out + w.size, b << 16 | a);
  return w.size + 4;
}

// A chunk: its length, type and data are at `at` (data already written after 8 bytes); adds
// the CRC and returns the chunk's whole size.
size_t FinishChunk(uint8_t* at, const char* type, size_t dataBytes) {
  Put32(at, uint32_t(dataBytes));
  std::memcpy(at + 4, type, 4);
  Put32(at + 8 + dataBytes, Crc(at + 4, dataBytes + 4));
  return 12 + dataBytes;
}

}  // namespace

size_t EncodePalettedPng(const uint8_t* pixels, int width, int height, const uint8_t* rgb, uint8_t* out) {
  MakeCrcTable();
  static const uint8_t Signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  std::memcpy(out, Signature, 8);
  size_t at = 8;
  uint8_t* ihdr = out + at + 8;
  Put32(ihdr, uint32_t(width));
  Put32(ihdr + 4, uint32_t(height));
  const uint8_t rest[5] = {8, 3, 0, 0, 0};  // 8 bits, paletted, deflate, adaptive filters, no interlace
  std::memcpy(ihdr + 8, rest, 5);
  at += FinishChunk(out + at, "IHDR", 13);
  std::memcpy(out + at + 8, rgb, 768);
  at += FinishChunk(out + at, "PLTE", 768);
  // The rows, each after its filter byte 0, in a buffer kept for the next image of this size.
  size_t raw = (size_t(width) + 1) * size_t(height);
  static uint8_t* rows = nullptr;
  static size_t rowsBytes = 0;
  if (rowsBytes < raw) {
    delete[] rows;
    rows = new uint8_t[raw];
    rowsBytes = raw;
  }
  for (int y = 0; y < height; y++) {
    rows[size_t(y) * (size_t(width) + 1)] = 0;
    std::memcpy(rows + size_t(y) * (size_t(width) + 1) + 1, pixels + size_t(y) * size_t(width), size_t(width));
  }
  at += FinishChunk(out + at, "IDAT", Deflate(rows, raw, out + at + 8));
  at += FinishChunk(out + at, "IEND", 0);
  return at;
}
