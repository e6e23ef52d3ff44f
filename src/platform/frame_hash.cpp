// HashBytes and HashFrames. One chain waits on its multiply for every byte (a few cycles each);
// four chains side by side keep the multiplier busy instead. Where the processor has AVX2,
// sixteen chains run in four vectors of four, which multiply two lanes' worth per instruction.
#include "platform/frame_hash.h"

#include <cstring>

#include "platform/cpu.h"

#if PLONK_AVX2_PATHS
#include <immintrin.h>
#endif

uint64_t HashBytes(const uint8_t* bytes, size_t length, uint64_t hash) {
  for (size_t i = 0; i < length; i++) hash = (hash ^ bytes[i]) * FnvPrime;
  return hash;
}

// `Chains` buffers in step, byte i of each before byte i + 1 of any. Four reach the multiplier's
// rate; more only run out of registers.
template <int Chains>
static void HashChains(const uint8_t* const* buffers, size_t length, uint64_t* hashes) {
  uint64_t hash[Chains];
  const uint8_t* bytes[Chains];
  for (int k = 0; k < Chains; k++) {
    hash[k] = hashes[k];
    bytes[k] = buffers[k];
  }
  for (size_t i = 0; i < length; i++)
    for (int k = 0; k < Chains; k++) hash[k] = (hash[k] ^ bytes[k][i]) * FnvPrime;
  for (int k = 0; k < Chains; k++) hashes[k] = hash[k];
}

#if PLONK_AVX2_PATHS

namespace {

// One byte into four chains (64-bit lanes). The prime is 2^40 + 0x1B3, so with h = high * 2^32 +
// low: h * prime = low * 0x1B3 + (high * 0x1B3 mod 2^32) * 2^32 + h * 2^40, modulo 2^64.
PLONK_TARGET_AVX2 inline __m256i HashStep(__m256i hash, __m256i byte) {
  const __m256i factor = _mm256_set1_epi32(int32_t(FnvPrime & 0xFFFFFFFF));
  const __m256i highHalves = _mm256_set1_epi64x(int64_t(0xFFFFFFFF00000000ull));
  hash = _mm256_xor_si256(hash, byte);
  const __m256i lowProduct = _mm256_mul_epu32(hash, factor);
  const __m256i highProduct = _mm256_and_si256(_mm256_mullo_epi32(hash, factor), highHalves);
  return _mm256_add_epi64(_mm256_add_epi64(lowProduct, highProduct), _mm256_slli_epi64(hash, 40));
}

inline int64_t Load64(const uint8_t* bytes) {
  int64_t value;
  std::memcpy(&value, bytes, sizeof value);
  return value;
}

// 4 * Vectors chains: eight bytes of each buffer per load, then byte k of each lane (shuffled to
// the bottom of its lane, the rest zero) into the chains, k = 0..7. The last length % 8 bytes go
// one chain at a time.
template <int Vectors>
PLONK_TARGET_AVX2 void HashLanesAvx2(const uint8_t* const* buffers, size_t length, uint64_t* hashes) {
  __m256i hash[Vectors];
  for (int v = 0; v < Vectors; v++) hash[v] = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(hashes + 4 * v));
  const __m256i firstByte = _mm256_setr_epi8(0, -128, -128, -128, -128, -128, -128, -128, 8, -128, -128, -128, -128,
                                             -128, -128, -128, 0, -128, -128, -128, -128, -128, -128, -128, 8, -128,
                                             -128, -128, -128, -128, -128, -128);
  size_t i = 0;
  for (; i + 8 <= length; i += 8) {
    __m256i block[Vectors];
    for (int v = 0; v < Vectors; v++) {
      const uint8_t* const* four = buffers + 4 * v;
      block[v] = _mm256_setr_epi64x(Load64(four[0] + i), Load64(four[1] + i), Load64(four[2] + i), Load64(four[3] + i));
    }
    for (int k = 0; k < 8; k++) {
      // Adding k to a 0x80 entry leaves its top bit set: still a zero byte.
      const __m256i pick = _mm256_add_epi8(firstByte, _mm256_set1_epi8(int8_t(k)));
      for (int v = 0; v < Vectors; v++) hash[v] = HashStep(hash[v], _mm256_shuffle_epi8(block[v], pick));
    }
  }
  for (int v = 0; v < Vectors; v++) _mm256_storeu_si256(reinterpret_cast<__m256i*>(hashes + 4 * v), hash[v]);
  for (int k = 0; k < 4 * Vectors && i < length; k++) hashes[k] = HashBytes(buffers[k] + i, length - i, hashes[k]);
}

}  // namespace

#endif

void HashFrames(const uint8_t* const* buffers, int count, size_t length, uint64_t* hashes) {
  int done = 0;
#if PLONK_AVX2_PATHS
  if (CpuAvx2) {
    for (; count - done >= 16; done += 16) HashLanesAvx2<4>(buffers + done, length, hashes + done);
    if (count - done >= 8) {
      HashLanesAvx2<2>(buffers + done, length, hashes + done);
      done += 8;
    }
  }
#endif
  for (; count - done >= 4; done += 4) HashChains<4>(buffers + done, length, hashes + done);
  if (count - done >= 2) {
    HashChains<2>(buffers + done, length, hashes + done);
    done += 2;
  }
  if (count - done == 1) hashes[done] = HashBytes(buffers[done], length, hashes[done]);
}
