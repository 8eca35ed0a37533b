// Encodes images as PNG files, for screenshots and icons, with no library beyond the toolkit.
#include "tools/Png.h"

#include <array>
#include <fstream>
#include <string_view>

namespace tools {

namespace {

constexpr std::array<uint8_t, 8> Signature = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
constexpr uint8_t BitDepth = 8;
constexpr uint8_t ColourTypeRgb = 2;
constexpr uint8_t ColourTypeRgba = 6;
constexpr uint8_t NoFilter = 0;
// A stored deflate block holds at most this many bytes.
constexpr size_t MaxStoredBlock = 65535;
constexpr uint32_t AdlerModulus = 65521;

class Crc32 {
 public:
  Crc32() {
    for (uint32_t n = 0; n < Table_.size(); ++n) {
      uint32_t c = n;
      // Eight steps carry one byte through the reflected polynomial. For n = 128, seven shifts
      // leave 1, and the eighth drops that bit and gives 0xEDB88320.
      for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      Table_[n] = c;
    }
  }
  uint32_t Of(const uint8_t* data, size_t size) const {
    uint32_t c = 0xFFFFFFFFu;
    for (size_t i = 0; i < size; ++i) c = Table_[(c ^ data[i]) & 0xFF] ^ (c >> 8);
    return c ^ 0xFFFFFFFFu;
  }

 private:
  std::array<uint32_t, 256> Table_{};
};

uint32_t Adler32(const std::vector<uint8_t>& data) {
  uint32_t a = 1, b = 0;
  for (uint8_t byte : data) {
    a = (a + byte) % AdlerModulus;
    b = (b + a) % AdlerModulus;
  }
  return (b << 16) | a;
}

void PutU32(std::vector<uint8_t>& out, uint32_t value) {
  // Most significant byte first, as PNG requires: 258 becomes 0, 0, 1, 2.
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<uint8_t>(value >> shift));
}

void PutChunk(std::vector<uint8_t>& out, const Crc32& crc, std::string_view type,
              const std::vector<uint8_t>& data) {
  PutU32(out, static_cast<uint32_t>(data.size()));
  // The length counts the data alone, while the checksum covers type and data, so `start` is taken
  // between them. It is an index because the inserts may reallocate `out`.
  const size_t start = out.size();
  out.insert(out.end(), type.begin(), type.end());
  out.insert(out.end(), data.begin(), data.end());
  PutU32(out, crc.Of(out.data() + start, out.size() - start));
}

// The zlib stream of `raw` in stored (uncompressed) deflate blocks: larger files, but exact
// and simple, which is all screenshots and small icons need.
std::vector<uint8_t> StoredZlib(const std::vector<uint8_t>& raw) {
  std::vector<uint8_t> out = {0x78, 0x01};
  size_t at = 0;
  do {
    const size_t length = std::min(MaxStoredBlock, raw.size() - at);
    const bool last = at + length == raw.size();
    out.push_back(last ? 1 : 0);
    out.push_back(static_cast<uint8_t>(length));
    out.push_back(static_cast<uint8_t>(length >> 8));
    out.push_back(static_cast<uint8_t>(~length));
    out.push_back(static_cast<uint8_t>(~length >> 8));
    out.insert(out.end(), raw.begin() + static_cast<std::ptrdiff_t>(at),
               raw.begin() + static_cast<std::ptrdiff_t>(at + length));
    at += length;
  } while (at < raw.size());
  PutU32(out, Adler32(raw));
  return out;
}

}  // namespace

std::vector<uint8_t> EncodePng(const platform::Image& image, PngChannels channels) {
  const bool alpha = channels == PngChannels::Rgba;
  std::vector<uint8_t> header;
  PutU32(header, static_cast<uint32_t>(image.Width()));
  PutU32(header, static_cast<uint32_t>(image.Height()));
  header.insert(header.end(), {BitDepth, alpha ? ColourTypeRgba : ColourTypeRgb, 0 /* deflate */,
                               0 /* adaptive filtering */, 0 /* no interlace */});

  std::vector<uint8_t> raw;
  raw.reserve(static_cast<size_t>(image.Height()) * (1 + image.Width() * (alpha ? 4 : 3)));
  for (int32_t y = 0; y < image.Height(); ++y) {
    raw.push_back(NoFilter);
    const platform::Color* row = image.Row(y);
    for (int32_t x = 0; x < image.Width(); ++x) {
      raw.push_back(platform::RedOf(row[x]));
      raw.push_back(platform::GreenOf(row[x]));
      raw.push_back(platform::BlueOf(row[x]));
      if (alpha) raw.push_back(static_cast<uint8_t>(row[x] >> 24));
    }
  }

  const Crc32 crc;
  std::vector<uint8_t> out(Signature.begin(), Signature.end());
  PutChunk(out, crc, "IHDR", header);
  PutChunk(out, crc, "IDAT", StoredZlib(raw));
  PutChunk(out, crc, "IEND", {});
  return out;
}

bool WritePng(const platform::Image& image, const std::filesystem::path& path,
              PngChannels channels) {
  const std::vector<uint8_t> bytes = EncodePng(image, channels);
  // A failure here is not reported by itself: if the folder is still absent, opening the file
  // fails and the result is false.
  std::error_code ignored;
  if (path.has_parent_path()) std::filesystem::create_directories(path.parent_path(), ignored);
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  file.write(reinterpret_cast<const char*>(bytes.data()),
             static_cast<std::streamsize>(bytes.size()));
  // Closing flushes what is still buffered, so a late write error shows in the state tested next.
  file.close();
  return static_cast<bool>(file);
}

}  // namespace tools
