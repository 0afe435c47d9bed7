#include "sha256.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

// The standard's own examples and the lengths around the padding's turns,
// through each engine the processor runs; the digests are written out as
// published (or as sha256sum prints them). Then the two engines against
// each other on every length and split a message can take.
namespace {

using Engine = Sha256::Engine;

std::string Hex(const Sha256::Digest& digest) {
  static const char kDigits[] = "0123456789abcdef";
  std::string out;
  for (uint8_t b : digest) {
    out += kDigits[b >> 4];
    out += kDigits[b & 15];
  }
  return out;
}

std::string Of(Engine engine, const void* data, size_t size) {
  Sha256 sum(engine);
  sum.Update(data, size);
  return Hex(sum.Finish());
}

std::string Of(Engine engine, const std::string& message) { return Of(engine, message.data(), message.size()); }

class Sha256Engine : public ::testing::TestWithParam<Engine> {
 protected:
  void SetUp() override {
    if (!Sha256::Runs(GetParam())) GTEST_SKIP() << "this processor has no SHA extensions: their engine is not tried";
  }
};

INSTANTIATE_TEST_SUITE_P(Engines, Sha256Engine, ::testing::Values(Engine::Plain, Engine::ShaExtensions),
                         [](const auto& info) { return info.param == Engine::Plain ? "Plain" : "ShaExtensions"; });

TEST_P(Sha256Engine, TheStandardTestVectors) {
  struct Vector {
    std::string message;
    const char* digest;
  };
  const Vector vectors[] = {
      {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
      {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
      {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
       "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
      {"abcdefghbcdefghicdefghijdefghijkefghijklfghijklmghijklmnhijklmnoijklmnopjklmnopqklmnopqrlmnopqrsmnopqrstnopqrstu",
       "cf5b16a778af8380036ce59e7b0492370b249b11e8f07a51afac45037afee9d1"},
      {std::string(1000000, 'a'), "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
      // The length's 8 bytes still fit after 55, no longer after 56; a
      // block ends at 64.
      {std::string(55, 'a'), "9f4390f8d30c2dd92ec9f095b65e2b9ae9b0a925a5258e241c9f1e910f734318"},
      {std::string(56, 'a'), "b35439a4ac6f0948b6d6f9e3c6af0f5f590ce20f1bde7090ef7970686ec6738a"},
      {std::string(63, 'a'), "7d3e74a05d7db15bce4ad9ec0658ea98e3f06eeecf16b4c6fff2da457ddc2f34"},
      {std::string(64, 'a'), "ffe054fe7ae0cb6dc65c3af9b61d5209f439851db43d0ba5997337df154668eb"},
      {std::string(119, 'a'), "31eba51c313a5c08226adf18d4a359cfdfd8d2e816b13f4af952f7ea6584dcfb"},
  };
  for (const Vector& v : vectors) EXPECT_EQ(Of(GetParam(), v.message), v.digest) << v.message.size() << " bytes";
}

// Pieces of any size, across block boundaries, give the digest of the whole.
TEST_P(Sha256Engine, PiecesGiveTheDigestOfTheWhole) {
  std::string message;
  for (int i = 0; i < 300; ++i) message += char(i * 37 + 11);
  const std::string whole = Of(GetParam(), message);
  for (size_t piece : {1u, 3u, 63u, 64u, 65u, 127u}) {
    Sha256 sum(GetParam());
    for (size_t at = 0; at < message.size(); at += piece)
      sum.Update(message.data() + at, std::min(piece, message.size() - at));
    EXPECT_EQ(Hex(sum.Finish()), whole) << piece;
  }
}

// A Sha256 takes by itself the fastest engine this processor runs.
TEST(Sha256, TheDefaultEngineIsTheFastestThisProcessorRuns) {
  EXPECT_TRUE(Sha256::Runs(Engine::Plain));
  EXPECT_EQ(Sha256().engine(), Sha256::Runs(Engine::ShaExtensions) ? Engine::ShaExtensions : Engine::Plain);
}

// Every length up to five blocks and then some long ones, at every
// alignment of the bytes in memory, whole and split at every point (in
// two pieces, and in three around each block boundary): the SHA
// extensions give what the plain code gives.
TEST(Sha256, TheEnginesAgreeOnEveryLengthAndSplit) {
  if (!Sha256::Runs(Engine::ShaExtensions))
    GTEST_SKIP() << "this processor has no SHA extensions: only the plain engine runs here";
  std::mt19937 random(2026);
  std::vector<uint8_t> bytes(3 * 4096 + 64 + 16);
  for (uint8_t& b : bytes) b = uint8_t(random());
  std::vector<size_t> lengths;
  for (size_t n = 0; n <= 5 * 64; ++n) lengths.push_back(n);
  for (size_t n : {1000u, 4095u, 4096u, 4097u, 3u * 4096 + 63})
    lengths.push_back(n);
  for (size_t n : lengths) {
    for (size_t offset = 0; offset < 16; offset += n > 5 * 64 ? 15 : 1) {
      const uint8_t* data = bytes.data() + offset;
      const std::string plain = Of(Engine::Plain, data, n);
      ASSERT_EQ(Of(Engine::ShaExtensions, data, n), plain) << n << " bytes at offset " << offset;
    }
    const std::string plain = Of(Engine::Plain, bytes.data(), n);
    for (size_t split = 0; split <= n; split += n > 5 * 64 ? 61 : 1) {
      Sha256 sum(Engine::ShaExtensions);
      sum.Update(bytes.data(), split);
      sum.Update(bytes.data() + split, n - split);
      ASSERT_EQ(Hex(sum.Finish()), plain) << n << " bytes split at " << split;
      const size_t third = std::min(n, split / 64 * 64 + 64);
      Sha256 three(Engine::ShaExtensions);
      three.Update(bytes.data(), split);
      three.Update(bytes.data() + split, third - split);
      three.Update(bytes.data() + third, n - third);
      ASSERT_EQ(Hex(three.Finish()), plain) << n << " bytes split at " << split << " and " << third;
    }
  }
}

}  // namespace
