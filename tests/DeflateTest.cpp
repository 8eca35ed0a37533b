// The PNG encoder's deflate: its streams, read back by a small reader of fixed-code blocks, give
// the bytes that went in, for the inputs that exercise matches at their limits.
#include "tools/Deflate.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <optional>
#include <random>
#include <vector>

namespace {

constexpr std::array<uint16_t, 29> LengthBase{3,  4,  5,  6,   7,   8,   9,   10,  11, 13,
                                              15, 17, 19, 23,  27,  31,  35,  43,  51, 59,
                                              67, 83, 99, 115, 131, 163, 195, 227, 258};
constexpr std::array<uint8_t, 29> LengthExtra{0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                              2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
constexpr std::array<uint16_t, 30> DistanceBase{
    1,   2,   3,   4,   5,   7,    9,    13,   17,   25,   33,   49,   65,    97,    129,
    193, 257, 385, 513, 769, 1025, 1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577};
constexpr std::array<uint8_t, 30> DistanceExtra{0, 0, 0,  0,  1,  1,  2,  2,  3,  3,
                                                4, 4, 5,  5,  6,  6,  7,  7,  8,  8,
                                                9, 9, 10, 10, 11, 11, 12, 12, 13, 13};

// Reads a zlib stream of fixed-code deflate blocks, checking its header and Adler-32; nothing
// when anything in it is wrong.
class FixedInflater {
 public:
  explicit FixedInflater(const std::vector<uint8_t>& in) : In_(in) {}

  std::optional<std::vector<uint8_t>> Run() {
    if (In_.size() < 6 || (In_[0] & 0x0F) != 8 || ((In_[0] << 8) | In_[1]) % 31 != 0) return {};
    At_ = 2;
    std::vector<uint8_t> out;
    for (bool last = false; !last;) {
      last = Bits(1) == 1;
      if (Bits(2) != 1) return {};
      for (;;) {
        const int symbol = Symbol();
        if (symbol < 0 || symbol > 285) return {};
        if (symbol < 256) {
          out.push_back(static_cast<uint8_t>(symbol));
          continue;
        }
        if (symbol == 256) break;
        const size_t length = LengthBase[symbol - 257] + Bits(LengthExtra[symbol - 257]);
        const uint32_t d = Code(5);
        if (d >= DistanceBase.size()) return {};
        const size_t distance = DistanceBase[d] + Bits(DistanceExtra[d]);
        if (distance > out.size()) return {};
        for (size_t i = 0; i < length; ++i) out.push_back(out[out.size() - distance]);
      }
      if (Overrun_) return {};
    }
    const size_t end = At_ + (Used_ > 0 ? 1 : 0);
    if (end + 4 != In_.size()) return {};
    uint32_t a = 1, b = 0;
    for (uint8_t byte : out) {
      a = (a + byte) % 65521;
      b = (b + a) % 65521;
    }
    const uint32_t stored = (uint32_t{In_[end]} << 24) | (uint32_t{In_[end + 1]} << 16) |
                            (uint32_t{In_[end + 2]} << 8) | In_[end + 3];
    if (stored != ((b << 16) | a)) return {};
    return out;
  }

 private:
  uint32_t Bit() {
    if (At_ >= In_.size()) {
      Overrun_ = true;
      return 0;
    }
    const uint32_t bit = (In_[At_] >> Used_) & 1;
    if (++Used_ == 8) {
      Used_ = 0;
      ++At_;
    }
    return bit;
  }
  uint32_t Bits(int count) {
    uint32_t value = 0;
    for (int i = 0; i < count; ++i) value |= Bit() << i;
    return value;
  }
  uint32_t Code(int length) {
    uint32_t code = 0;
    for (int i = 0; i < length; ++i) code = (code << 1) | Bit();
    return code;
  }
  // The fixed literal/length code: 7 bits for 256 to 279, 8 for 0 to 143 and 280 to 287, 9 for
  // 144 to 255.
  int Symbol() {
    uint32_t code = Code(7);
    if (code <= 0x17) return static_cast<int>(256 + code);
    code = (code << 1) | Bit();
    if (code >= 0x30 && code <= 0xBF) return static_cast<int>(code - 0x30);
    if (code >= 0xC0 && code <= 0xC7) return static_cast<int>(280 + code - 0xC0);
    code = (code << 1) | Bit();
    if (code >= 0x190 && code <= 0x1FF) return static_cast<int>(144 + code - 0x190);
    return -1;
  }

  const std::vector<uint8_t>& In_;
  size_t At_ = 0;
  int Used_ = 0;
  bool Overrun_ = false;
};

std::vector<uint8_t> Noise(size_t size, uint32_t seed) {
  std::mt19937 random(seed);
  std::vector<uint8_t> out(size);
  for (uint8_t& byte : out) byte = static_cast<uint8_t>(random());
  return out;
}

struct DeflateCase {
  const char* Name;
  std::vector<uint8_t> Data;
};

std::vector<DeflateCase> Cases() {
  std::vector<DeflateCase> cases;
  cases.push_back({"empty", {}});
  cases.push_back({"one byte", {0xFF}});
  cases.push_back({"every byte value", {}});
  for (int v = 0; v < 256; ++v) cases.back().Data.push_back(static_cast<uint8_t>(v));
  // One value throughout: matches overlapping themselves, at the longest length and beyond.
  cases.push_back({"a long run", std::vector<uint8_t>(100000, 7)});
  // Noise repeated: matches 40000 bytes back, out of the window, and just inside it.
  std::vector<uint8_t> far = Noise(40000, 1);
  const std::vector<uint8_t> copy = far;
  far.insert(far.end(), copy.begin(), copy.end());
  cases.push_back({"a repeat beyond the window", far});
  std::vector<uint8_t> edge = Noise(32768, 2);
  const std::vector<uint8_t> head(edge.begin(), edge.begin() + 1000);
  edge.insert(edge.end(), head.begin(), head.end());
  cases.push_back({"a repeat at the window's edge", edge});
  cases.push_back({"noise", Noise(70000, 3)});
  // Rows of a picture: the shape PNG's data has.
  std::vector<uint8_t> rows;
  for (int y = 0; y < 200; ++y) {
    rows.push_back(static_cast<uint8_t>(y % 5));
    for (int x = 0; x < 300; ++x) rows.push_back(static_cast<uint8_t>((x / 7 + y / 3) * 13));
  }
  cases.push_back({"picture rows", rows});
  return cases;
}

TEST(Deflate, ReadsBackAsWhatWentIn) {
  for (const DeflateCase& c : Cases()) {
    const std::vector<uint8_t> stream = tools::ZlibCompress(c.Data);
    const std::optional<std::vector<uint8_t>> back = FixedInflater(stream).Run();
    ASSERT_TRUE(back.has_value()) << c.Name << ": the stream does not read";
    EXPECT_EQ(*back, c.Data) << c.Name;
  }
}

TEST(Deflate, CompressesRepeatsAndBarelyGrowsNoise) {
  EXPECT_LT(tools::ZlibCompress(std::vector<uint8_t>(100000, 7)).size(), 1000u);
  const std::vector<uint8_t> noise = Noise(10000, 4);
  // Fixed codes spend 9 bits on half the byte values: at most an eighth more, and the frame.
  EXPECT_LT(tools::ZlibCompress(noise).size(), noise.size() * 9 / 8 + 16);
}

}  // namespace
