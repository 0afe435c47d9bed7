#include "sha256.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

// The standard's own examples and the lengths around the padding's turns;
// the digests are written out as published (or as sha256sum prints them).
namespace {

std::string Hex(const Sha256::Digest& digest) {
  static const char kDigits[] = "0123456789abcdef";
  std::string out;
  for (uint8_t b : digest) {
    out += kDigits[b >> 4];
    out += kDigits[b & 15];
  }
  return out;
}

std::string Of(const std::string& message) {
  Sha256 sum;
  sum.Update(message.data(), message.size());
  return Hex(sum.Finish());
}

TEST(Sha256, TheStandardTestVectors) {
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
  for (const Vector& v : vectors) EXPECT_EQ(Of(v.message), v.digest) << v.message.size() << " bytes";
}

// Pieces of any size, across block boundaries, give the digest of the whole.
TEST(Sha256, PiecesGiveTheDigestOfTheWhole) {
  std::string message;
  for (int i = 0; i < 300; ++i) message += char(i * 37 + 11);
  const std::string whole = Of(message);
  for (size_t piece : {1u, 3u, 63u, 64u, 65u, 127u}) {
    Sha256 sum;
    for (size_t at = 0; at < message.size(); at += piece)
      sum.Update(message.data() + at, std::min(piece, message.size() - at));
    EXPECT_EQ(Hex(sum.Finish()), whole) << piece;
  }
}

}  // namespace
