// Compresses bytes as a zlib stream (deflate with fixed Huffman codes), for the PNG encoder.
//
// The fixed codes need no code tables in the stream, which keeps this small; the matches do
// most of the work for icons and screenshots, whose rows repeat.
#include "tools/Deflate.h"

#include <algorithm>
#include <array>
#include <cstddef>

namespace tools {

namespace {

constexpr size_t WindowSize = 32768;
constexpr size_t MinMatch = 3;
constexpr size_t MaxMatch = 258;
// How many earlier places with the same three bytes are tried for each match.
constexpr int MaxChain = 256;
constexpr int HashBits = 15;
constexpr size_t NoPlace = SIZE_MAX;
constexpr uint32_t AdlerModulus = 65521;
constexpr int EndOfBlock = 256;
// CMF and FLG: deflate with a 32 KB window, no dictionary, the check bits making it a
// multiple of 31.
constexpr uint8_t ZlibMethod = 0x78;
constexpr uint8_t ZlibFlags = 0x01;

// The length codes 257 to 285: the least length of each and its count of extra bits.
constexpr std::array<uint16_t, 29> LengthBase{3,  4,  5,  6,   7,   8,   9,   10,  11, 13,
                                              15, 17, 19, 23,  27,  31,  35,  43,  51, 59,
                                              67, 83, 99, 115, 131, 163, 195, 227, 258};
constexpr std::array<uint8_t, 29> LengthExtra{0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                              2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
// The distance codes 0 to 29, likewise.
constexpr std::array<uint16_t, 30> DistanceBase{
    1,   2,   3,   4,   5,   7,    9,    13,   17,   25,   33,   49,   65,    97,    129,
    193, 257, 385, 513, 769, 1025, 1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577};
constexpr std::array<uint8_t, 30> DistanceExtra{0, 0, 0,  0,  1,  1,  2,  2,  3,  3,
                                                4, 4, 5,  5,  6,  6,  7,  7,  8,  8,
                                                9, 9, 10, 10, 11, 11, 12, 12, 13, 13};

// Deflate's bits go into each byte from its lowest bit up; Huffman codes go most significant
// bit first, other values least significant bit first.
class BitWriter {
 public:
  explicit BitWriter(std::vector<uint8_t>& out) : Out_(out) {}

  void Bits(uint32_t value, int count) {
    for (int i = 0; i < count; ++i) Bit((value >> i) & 1);
  }
  void Code(uint32_t code, int length) {
    for (int i = length - 1; i >= 0; --i) Bit((code >> i) & 1);
  }
  void Flush() {
    if (Used_ > 0) Out_.push_back(Byte_);
    Byte_ = 0;
    Used_ = 0;
  }

 private:
  void Bit(uint32_t bit) {
    Byte_ = static_cast<uint8_t>(Byte_ | (bit << Used_));
    if (++Used_ == 8) Flush();
  }

  std::vector<uint8_t>& Out_;
  uint8_t Byte_ = 0;
  int Used_ = 0;
};

// A literal byte, the end of the block or a length code, in the fixed code.
void PutSymbol(BitWriter& bits, int symbol) {
  if (symbol < 144) {
    bits.Code(0x30 + symbol, 8);
  } else if (symbol < 256) {
    bits.Code(0x190 + symbol - 144, 9);
  } else if (symbol < 280) {
    bits.Code(symbol - 256, 7);
  } else {
    bits.Code(0xC0 + symbol - 280, 8);
  }
}

void PutMatch(BitWriter& bits, size_t length, size_t distance) {
  size_t code = LengthBase.size() - 1;
  while (LengthBase[code] > length) --code;
  PutSymbol(bits, static_cast<int>(257 + code));
  bits.Bits(static_cast<uint32_t>(length - LengthBase[code]), LengthExtra[code]);
  size_t d = DistanceBase.size() - 1;
  while (DistanceBase[d] > distance) --d;
  bits.Code(static_cast<uint32_t>(d), 5);
  bits.Bits(static_cast<uint32_t>(distance - DistanceBase[d]), DistanceExtra[d]);
}

uint32_t Adler32(const std::vector<uint8_t>& data) {
  uint32_t a = 1, b = 0;
  for (uint8_t byte : data) {
    a = (a + byte) % AdlerModulus;
    b = (b + a) % AdlerModulus;
  }
  return (b << 16) | a;
}

size_t HashAt(const std::vector<uint8_t>& data, size_t at) {
  const uint32_t three = (uint32_t{data[at]} << 16) | (uint32_t{data[at + 1]} << 8) | data[at + 2];
  return (three * 2654435761u) >> (32 - HashBits);
}

// Finds the chains of earlier places by their first three bytes and writes the longest match
// at each place (the nearest of equal ones), or the byte itself.
void PutBlock(BitWriter& bits, const std::vector<uint8_t>& data) {
  std::vector<size_t> head(size_t{1} << HashBits, NoPlace);
  std::vector<size_t> previous(WindowSize, NoPlace);
  const auto remember = [&](size_t at) {
    if (at + MinMatch > data.size()) return;
    const size_t hash = HashAt(data, at);
    previous[at % WindowSize] = head[hash];
    head[hash] = at;
  };
  size_t at = 0;
  while (at < data.size()) {
    size_t bestLength = 0, bestDistance = 0;
    if (at + MinMatch <= data.size()) {
      const size_t most = std::min(MaxMatch, data.size() - at);
      size_t candidate = head[HashAt(data, at)];
      for (int tries = 0; candidate != NoPlace && at - candidate <= WindowSize && tries < MaxChain;
           ++tries) {
        size_t length = 0;
        while (length < most && data[candidate + length] == data[at + length]) ++length;
        if (length > bestLength) {
          bestLength = length;
          bestDistance = at - candidate;
          if (length == most) break;
        }
        const size_t earlier = previous[candidate % WindowSize];
        // A slot of the ring that was reused holds a later place: the chain ends there.
        if (earlier == NoPlace || earlier >= candidate) break;
        candidate = earlier;
      }
    }
    if (bestLength >= MinMatch) {
      PutMatch(bits, bestLength, bestDistance);
      for (size_t i = 0; i < bestLength; ++i) remember(at + i);
      at += bestLength;
    } else {
      PutSymbol(bits, data[at]);
      remember(at);
      ++at;
    }
  }
}

}  // namespace

std::vector<uint8_t> ZlibCompress(const std::vector<uint8_t>& data) {
  std::vector<uint8_t> out = {ZlibMethod, ZlibFlags};
  BitWriter bits(out);
  bits.Bits(1, 1);  // the last block
  bits.Bits(1, 2);  // with the fixed codes
  PutBlock(bits, data);
  PutSymbol(bits, EndOfBlock);
  bits.Flush();
  const uint32_t check = Adler32(data);
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<uint8_t>(check >> shift));
  return out;
}

}  // namespace tools
