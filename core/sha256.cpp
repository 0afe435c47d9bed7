/*
 * Hashes a message in 64-byte blocks through one of two interchangeable compression routines, one
 * in plain C++ and one on the x86 SHA instructions. The constructor chooses the routine and keeps
 * it as a function pointer; Update sends whole blocks through it and holds the remainder in
 * block_. Finish feeds its padding through Update too, so it has to come last, and then writes the
 * eight state words out big-endian.
 */
#include "sha256.h"

#include <cstring>

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#include <immintrin.h>
#define VLM_SHA_EXTENSIONS 1
#endif

namespace {

// Aligned to 16 bytes because CompressWithShaExtensions reads it with _mm_load_si128, which
// requires that.
alignas(16) constexpr uint32_t kRound[64] = {
    0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4, 0xab1c5ed5,
    0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe, 0x9bdc06a7, 0xc19bf174,
    0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f, 0x4a7484aa, 0x5cb0a9dc, 0x76f988da,
    0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7, 0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967,
    0x27b70a85, 0x2e1b2138, 0x4d2c6dfc, 0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85,
    0xa2bfe8a1, 0xa81a664b, 0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070,
    0x19a4c116, 0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
    0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7, 0xc67178f2,
};

constexpr uint32_t kInitial[8] = {0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a,
                                  0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19};

// n must be 1 to 31: with 0 the left shift would be by 32, which is undefined for a 32-bit value.
inline uint32_t Rotr(uint32_t x, int n) { return (x >> n) | (x << (32 - n)); }

inline uint32_t LoadBE32(const uint8_t* p) {
  return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | uint32_t(p[3]);
}

// With a count of 0 the state stays as it is, which Update relies on for pieces shorter than a
// block.
void CompressPlain(uint32_t state[8], const uint8_t* blocks, size_t count) {
  for (; count > 0; --count, blocks += 64) {
    uint32_t w[64];
    for (int i = 0; i < 16; ++i) w[i] = LoadBE32(blocks + 4 * i);
    for (int i = 16; i < 64; ++i) {
      const uint32_t s0 = Rotr(w[i - 15], 7) ^ Rotr(w[i - 15], 18) ^ (w[i - 15] >> 3);
      const uint32_t s1 = Rotr(w[i - 2], 17) ^ Rotr(w[i - 2], 19) ^ (w[i - 2] >> 10);
      w[i] = w[i - 16] + s0 + w[i - 7] + s1;
    }
    uint32_t a = state[0], b = state[1], c = state[2], d = state[3];
    uint32_t e = state[4], f = state[5], g = state[6], h = state[7];
    for (int i = 0; i < 64; ++i) {
      const uint32_t t1 = h + (Rotr(e, 6) ^ Rotr(e, 11) ^ Rotr(e, 25)) + ((e & f) ^ (~e & g)) + kRound[i] + w[i];
      const uint32_t t2 = (Rotr(a, 2) ^ Rotr(a, 13) ^ Rotr(a, 22)) + ((a & b) ^ (a & c) ^ (b & c));
      // The order matters: each letter is copied on before it is overwritten, and e takes the old
      // d before d becomes c.
      h = g;
      g = f;
      f = e;
      e = d + t1;
      d = c;
      c = b;
      b = a;
      a = t1 + t2;
    }
    state[0] += a;
    state[1] += b;
    state[2] += c;
    state[3] += d;
    state[4] += e;
    state[5] += f;
    state[6] += g;
    state[7] += h;
  }
}

#ifdef VLM_SHA_EXTENSIONS
bool ProcessorHasShaExtensions() {
  unsigned a, b, c, d;
  // c is tested before the second call overwrites it. A processor that lacks the queried leaf
  // makes the call return 0 and so counts as having no extensions.
  if (!__get_cpuid(1, &a, &b, &c, &d) || !(c & bit_SSSE3) || !(c & bit_SSE4_1)) return false;
  return __get_cpuid_count(7, 0, &a, &b, &c, &d) && (b & bit_SHA);
}

// Only this function is built for the SHA instructions (and the SSSE3 and
// SSE4.1 ones they come with), so the rest of the program runs on any
// processor of its architecture. The instructions keep the state as ABEF
// and CDGH; each sha256rnds2 does two rounds, and sha256msg1 and msg2
// extend the message four words at a time. A 32-bit Windows caller may
// leave the stack aligned to 4 bytes only, where spilled vectors need 16.
#ifdef __i386__
__attribute__((force_align_arg_pointer))
#endif
__attribute__((target("sha,ssse3,sse4.1"))) void CompressWithShaExtensions(uint32_t state[8],
                                                                            const uint8_t* blocks,
                                                                            size_t count) {
  // Reverses the bytes within each 32-bit lane, the vector form of LoadBE32.
  const __m128i swap = _mm_set_epi64x(0x0c0d0e0f08090a0bLL, 0x0405060700010203LL);
  __m128i dcba = _mm_shuffle_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(state)), 0xB1);
  __m128i efgh = _mm_shuffle_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(state + 4)), 0x1B);
  // Highest lane first, the two loads now hold CDAB and EFGH; taking the low half of one and the
  // high half of the other gives ABEF, and the remaining halves give CDGH.
  __m128i abef = _mm_alignr_epi8(dcba, efgh, 8);
  __m128i cdgh = _mm_blend_epi16(efgh, dcba, 0xF0);
  for (; count > 0; --count, blocks += 64) {
    const __m128i abef_before = abef, cdgh_before = cdgh;
    __m128i w[4];
#pragma GCC unroll 16
    for (int g = 0; g < 16; ++g) {
      // Words 4g to 4g + 3 of the message schedule.
      __m128i& words = w[g & 3];
      if (g < 4) {
        words = _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(blocks + 16 * g)), swap);
      } else {
        const __m128i& last = w[(g - 1) & 3];
        // words still holds the group from 16 words back. msg1 adds the s0 terms, the alignr picks
        // the four words from 7 back, and msg2 adds the s1 terms, which partly depend on words
        // made in this same step.
        words = _mm_sha256msg1_epu32(words, w[(g - 3) & 3]);
        words = _mm_add_epi32(words, _mm_alignr_epi8(last, w[(g - 2) & 3], 4));
        words = _mm_sha256msg2_epu32(words, last);
      }
      const __m128i sum = _mm_add_epi32(words, _mm_load_si128(reinterpret_cast<const __m128i*>(kRound + 4 * g)));
      // Two rounds turn the old ABEF into the new CDGH, so only the other half is computed. After
      // the first call the variables have swapped roles, and the second call, fed the upper two
      // sums, swaps them back.
      cdgh = _mm_sha256rnds2_epu32(cdgh, abef, sum);
      abef = _mm_sha256rnds2_epu32(abef, cdgh, _mm_shuffle_epi32(sum, 0x0E));
    }
    abef = _mm_add_epi32(abef, abef_before);
    cdgh = _mm_add_epi32(cdgh, cdgh_before);
  }
  // Undoes the shuffling at the top, so that state is again a to h in memory order, as
  // CompressPlain keeps it.
  const __m128i feba = _mm_shuffle_epi32(abef, 0x1B);
  const __m128i dchg = _mm_shuffle_epi32(cdgh, 0xB1);
  _mm_storeu_si128(reinterpret_cast<__m128i*>(state), _mm_blend_epi16(feba, dchg, 0xF0));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(state + 4), _mm_alignr_epi8(dchg, feba, 8));
}
#endif

}  // namespace

bool Sha256::Runs(Engine engine) {
#ifdef VLM_SHA_EXTENSIONS
  static const bool has_sha_extensions = ProcessorHasShaExtensions();
  return engine == Engine::Plain || has_sha_extensions;
#else
  return engine == Engine::Plain;
#endif
}

Sha256::Sha256() : Sha256(Runs(Engine::ShaExtensions) ? Engine::ShaExtensions : Engine::Plain) {}

Sha256::Sha256(Engine engine) : engine_(engine), compress_(CompressPlain) {
#ifdef VLM_SHA_EXTENSIONS
  if (engine == Engine::ShaExtensions) compress_ = CompressWithShaExtensions;
#endif
  std::memcpy(state_, kInitial, sizeof state_);
}

void Sha256::Update(const void* data, size_t n) {
  const uint8_t* p = static_cast<const uint8_t*>(data);
  length_ += n;
  if (filled_ > 0) {
    // Tops up a block begun earlier. With 60 bytes waiting and 100 given, 4 complete it, one block
    // of the other 96 is compressed in place, and 32 are left waiting.
    const size_t take = n < 64 - filled_ ? n : 64 - filled_;
    std::memcpy(block_ + filled_, p, take);
    filled_ += take;
    p += take;
    n -= take;
    if (filled_ < 64) return;
    compress_(state_, block_, 1);
    filled_ = 0;
  }
  compress_(state_, p, n / 64);
  p += n / 64 * 64;
  n %= 64;
  std::memcpy(block_, p, n);
  filled_ = n;
}

Sha256::Digest Sha256::Finish() {
  // Taken before the padding goes through Update, which adds to length_.
  const uint64_t bits = length_ * 8;
  // A one bit, zeros up to 56 bytes into a block, then the length in bits.
  uint8_t padding[72] = {0x80};
  // With 3 bytes waiting pad is 53, and 3 + 53 + 8 fills one block. With 56 waiting the length no
  // longer fits, so pad is 64 and the message runs to a second block; that case needs all 72
  // bytes.
  const size_t pad = (filled_ < 56 ? 56 : 120) - filled_;
  for (int i = 0; i < 8; ++i) padding[pad + i] = uint8_t(bits >> (56 - 8 * i));
  Update(padding, pad + 8);
  Digest digest;
  for (int i = 0; i < 8; ++i) {
    digest[4 * i] = uint8_t(state_[i] >> 24);
    digest[4 * i + 1] = uint8_t(state_[i] >> 16);
    digest[4 * i + 2] = uint8_t(state_[i] >> 8);
    digest[4 * i + 3] = uint8_t(state_[i]);
  }
  return digest;
}
