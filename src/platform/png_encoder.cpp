// The PNG encoder: chunks with their CRCs, a zlib stream of one deflate block whose Huffman
// codes are made for it, matches found by a hash of three bytes and a bounded chain of earlier
// places.
#include "platform/png_encoder.h"

#include <algorithm>
#include <cstring>
#include <vector>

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

const uint16_t LengthBase[29] = {3,  4,  5,  6,  7,  8,  9,  10, 11,  13,  15,  17,  19,  23, 27,
                                 31, 35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 258};
const uint8_t LengthExtra[29] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2, 2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
const uint16_t DistanceBase[30] = {1,   2,   3,   4,   5,   7,    9,    13,   17,   25,   33,   49,   65,    97,    129,
                                   193, 257, 385, 513, 769, 1025, 1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577};
const uint8_t DistanceExtra[30] = {0, 0, 0, 0, 1, 1, 2, 2, 3, 3, 4, 4, 5, 5, 6, 6, 7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13};

int LengthCode(int length) {
  int l = 28;
  while (LengthBase[l] > length) l--;
  return l;
}

int DistanceCode(int distance) {
  int d = 29;
  while (DistanceBase[d] > distance) d--;
  return d;
}

// A token of the LZ77 pass: a literal byte, or a match's length (3..258) and distance.
struct Token {
  uint16_t length;  // 0: a literal
  uint16_t value;   // the literal, or the distance
};

// Room for `count` elements in a buffer kept from one image to the next: it grows only for a
// larger image than any before.
template <typename T>
T* KeptRoom(std::vector<T>& kept, size_t count) {
  if (kept.size() < count) kept.resize(count);
  return kept.data();
}

// Code lengths of a Huffman code for `count` symbols of the given frequencies, none longer than
// `limit` bits: the two rarest trees joined until one is left (ties to the lower symbol, so every
// host builds the same code), then too long codes shortened and others lengthened until the
// lengths fit (Kraft's sum at most one).
void BuildLengths(const uint32_t* frequency, int count, int limit, uint8_t* lengths) {
  constexpr int Most = 288;
  uint64_t weight[2 * Most];
  int parent[2 * Most], nodes = 0, leaf[Most];
  bool live[2 * Most];
  for (int i = 0; i < count; i++) {
    lengths[i] = 0;
    if (frequency[i] == 0) continue;
    leaf[i] = nodes;
    weight[nodes] = frequency[i];
    live[nodes] = true;
    parent[nodes] = -1;
    nodes++;
  }
  if (nodes == 0) return;
  if (nodes == 1) {  // one symbol still needs a one-bit code
    for (int i = 0; i < count; i++)
      if (frequency[i]) lengths[i] = 1;
    return;
  }
  int leaves = nodes;
  for (int left = leaves; left > 1; left--) {
    int first = -1, second = -1;
    for (int n = 0; n < nodes; n++) {
      if (!live[n]) continue;
      if (first < 0 || weight[n] < weight[first]) second = first, first = n;
      else if (second < 0 || weight[n] < weight[second]) second = n;
    }
    live[first] = live[second] = false;
    weight[nodes] = weight[first] + weight[second];
    live[nodes] = true;
    parent[nodes] = -1;
    parent[first] = parent[second] = nodes;
    nodes++;
  }
  for (int i = 0; i < count; i++) {
    if (!frequency[i]) continue;
    int depth = 0;
    for (int n = leaf[i]; parent[n] >= 0; n = parent[n]) depth++;
    lengths[i] = uint8_t(depth > limit ? limit : depth);
  }
  // Kraft's sum in units of 2^-limit: lengthen the longest codes still short of the limit
  // (the rarest among them first) until it is at most one.
  uint64_t kraft = 0;
  for (int i = 0; i < count; i++)
    if (lengths[i]) kraft += uint64_t(1) << (limit - lengths[i]);
  while (kraft > (uint64_t(1) << limit)) {
    int pick = -1;
    for (int i = 0; i < count; i++) {
      if (!lengths[i] || lengths[i] >= limit) continue;
      if (pick < 0 || lengths[i] > lengths[pick] ||
          (lengths[i] == lengths[pick] && frequency[i] < frequency[pick]))
        pick = i;
    }
    kraft -= uint64_t(1) << (limit - lengths[pick] - 1);
    lengths[pick]++;
  }
}

// The canonical codes of the lengths (RFC 1951, 3.2.2).
void CanonicalCodes(const uint8_t* lengths, int count, uint16_t* codes) {
  uint16_t perLength[16] = {}, next[16] = {};
  for (int i = 0; i < count; i++) perLength[lengths[i]]++;
  perLength[0] = 0;
  uint16_t code = 0;
  for (int bits = 1; bits < 16; bits++) {
    code = uint16_t((code + perLength[bits - 1]) << 1);
    next[bits] = code;
  }
  for (int i = 0; i < count; i++)
    if (lengths[i]) codes[i] = next[lengths[i]]++;
}

// One final block with Huffman codes made for these tokens (dynamic codes).
void WriteBlock(BitWriter& w, const Token* tokens, size_t count) {
  uint32_t literalFrequency[286] = {}, distanceFrequency[30] = {};
  for (size_t t = 0; t < count; t++) {
    if (tokens[t].length == 0) {
      literalFrequency[tokens[t].value]++;
    } else {
      literalFrequency[257 + LengthCode(tokens[t].length)]++;
      distanceFrequency[DistanceCode(tokens[t].value)]++;
    }
  }
  literalFrequency[256] = 1;  // the end of the block
  if (!std::any_of(distanceFrequency, distanceFrequency + 30, [](uint32_t f) { return f != 0; }))
    distanceFrequency[0] = 1;  // a block names at least one distance code
  uint8_t lengths[286 + 30];
  BuildLengths(literalFrequency, 286, 15, lengths);
  BuildLengths(distanceFrequency, 30, 15, lengths + 286);
  int literals = 286, distances = 30;
  while (literals > 257 && lengths[literals - 1] == 0) literals--;
  while (distances > 1 && lengths[286 + distances - 1] == 0) distances--;
  // The code lengths in a row, literal/length codes then distance codes, run-length coded
  // (16: the last length 3..6 more times, 17: 3..10 zeros, 18: 11..138 zeros).
  uint8_t sequence[286 + 30];
  int sequenceCount = 0;
  for (int i = 0; i < literals; i++) sequence[sequenceCount++] = lengths[i];
  for (int i = 0; i < distances; i++) sequence[sequenceCount++] = lengths[286 + i];
  struct Run {
    uint8_t symbol, extra;
  } runs[286 + 30];
  int runCount = 0;
  uint32_t lengthFrequency[19] = {};
  for (int i = 0; i < sequenceCount;) {
    int value = sequence[i], same = 1;
    while (i + same < sequenceCount && sequence[i + same] == value) same++;
    int used = 1;
    if (value == 0 && same >= 11) {
      used = same < 138 ? same : 138;
      runs[runCount++] = {18, uint8_t(used - 11)};
    } else if (value == 0 && same >= 3) {
      used = same;
      runs[runCount++] = {17, uint8_t(used - 3)};
    } else if (value != 0 && same >= 4) {
      runs[runCount++] = {uint8_t(value), 0};
      used = 1 + (same - 1 < 6 ? same - 1 : 6);
      runs[runCount++] = {16, uint8_t(used - 1 - 3)};
    } else {
      runs[runCount++] = {uint8_t(value), 0};
    }
    i += used;
  }
  for (int r = 0; r < runCount; r++) lengthFrequency[runs[r].symbol]++;
  uint8_t lengthLengths[19];
  BuildLengths(lengthFrequency, 19, 7, lengthLengths);
  static const uint8_t Order[19] = {16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15};
  int lengthCodes = 19;
  while (lengthCodes > 4 && lengthLengths[Order[lengthCodes - 1]] == 0) lengthCodes--;
  uint16_t lengthCode[19] = {}, literalCode[286] = {}, distanceCode[30] = {};
  CanonicalCodes(lengthLengths, 19, lengthCode);
  CanonicalCodes(lengths, 286, literalCode);
  CanonicalCodes(lengths + 286, 30, distanceCode);

  w.Put(1, 1);  // the final block
  w.Put(2, 2);  // dynamic Huffman codes
  w.Put(uint32_t(literals - 257), 5);
  w.Put(uint32_t(distances - 1), 5);
  w.Put(uint32_t(lengthCodes - 4), 4);
  for (int i = 0; i < lengthCodes; i++) w.Put(lengthLengths[Order[i]], 3);
  static const uint8_t RunExtraBits[3] = {2, 3, 7};
  for (int r = 0; r < runCount; r++) {
    w.PutCode(lengthCode[runs[r].symbol], lengthLengths[runs[r].symbol]);
    if (runs[r].symbol >= 16) w.Put(runs[r].extra, RunExtraBits[runs[r].symbol - 16]);
  }
  for (size_t t = 0; t < count; t++) {
    const Token& token = tokens[t];
    if (token.length == 0) {
      w.PutCode(literalCode[token.value], lengths[token.value]);
      continue;
    }
    int l = LengthCode(token.length), d = DistanceCode(token.value);
    w.PutCode(literalCode[257 + l], lengths[257 + l]);
    w.Put(uint32_t(token.length - LengthBase[l]), LengthExtra[l]);
    w.PutCode(distanceCode[d], lengths[286 + d]);
    w.Put(uint32_t(token.value - DistanceBase[d]), DistanceExtra[d]);
  }
  w.PutCode(literalCode[256], lengths[256]);  // end of block
}

// The zlib stream of data: header, one final deflate block, Adler-32.
size_t Deflate(const uint8_t* data, size_t size, uint8_t* out) {
  static int32_t head[1 << HashBits];
  static int32_t previous[WindowBytes];
  static std::vector<Token> keptTokens;
  Token* tokens = KeptRoom(keptTokens, size);
  for (int32_t& h : head) h = -1;
  BitWriter w{out, 0, 0, 0};
  w.Put(0x78, 8);
  w.Put(0x01, 8);  // 32 KiB window, no dictionary; (0x78 << 8 | 0x01) is a multiple of 31
  auto hashAt = [&](size_t i) {
    return int((uint32_t(data[i]) << 10 ^ uint32_t(data[i + 1]) << 5 ^ data[i + 2]) & ((1u << HashBits) - 1));
  };
  auto insert = [&](size_t i) {
    if (i + MinMatch > size) return;
    int h = hashAt(i);
    previous[i % WindowBytes] = head[h];
    head[h] = int32_t(i);
  };
  size_t count = 0;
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
      tokens[count++] = {uint16_t(bestLength), uint16_t(bestDistance)};
      for (int k = 0; k < bestLength; k++) insert(i + size_t(k));
      i += size_t(bestLength);
    } else {
      tokens[count++] = {0, data[i]};
      insert(i);
      i++;
    }
  }
  WriteBlock(w, tokens, count);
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
  static std::vector<uint8_t> keptRows;
  uint8_t* rows = KeptRoom(keptRows, raw);
  for (int y = 0; y < height; y++) {
    rows[size_t(y) * (size_t(width) + 1)] = 0;
    std::memcpy(rows + size_t(y) * (size_t(width) + 1) + 1, pixels + size_t(y) * size_t(width), size_t(width));
  }
  at += FinishChunk(out + at, "IDAT", Deflate(rows, raw, out + at + 8));
  at += FinishChunk(out + at, "IEND", 0);
  return at;
}
