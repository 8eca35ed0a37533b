// Encodes images as PNG files, for screenshots and icons: our rows and filters, compressed by zlib.
#include "tools/encoders/PngEncoder.h"

#include <array>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string_view>

#include <zlib.h>

namespace tools {

namespace {

constexpr std::array<uint8_t, 8> Signature = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
constexpr uint8_t BitDepth = 8;
constexpr uint8_t ColourTypeRgb = 2;
constexpr uint8_t ColourTypeRgba = 6;
// The row filters: each byte as it is, or less the byte to its left, above, their average or
// the Paeth predictor of the three.
enum class Filter : uint8_t { None, Sub, Up, Average, Paeth };
constexpr std::array<Filter, 5> Filters{Filter::None, Filter::Sub, Filter::Up, Filter::Average,
                                        Filter::Paeth};

void PutU32(std::vector<uint8_t>& out, uint32_t value) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<uint8_t>(value >> shift));
}

void PutChunk(std::vector<uint8_t>& out, std::string_view type, const std::vector<uint8_t>& data) {
  PutU32(out, static_cast<uint32_t>(data.size()));
  const size_t start = out.size();
  out.insert(out.end(), type.begin(), type.end());
  out.insert(out.end(), data.begin(), data.end());
  PutU32(out, static_cast<uint32_t>(crc32(crc32(0, nullptr, 0), out.data() + start,
                                          static_cast<uInt>(out.size() - start))));
}

uint8_t PaethOf(int left, int up, int upLeft) {
  const int p = left + up - upLeft;
  const int toLeft = std::abs(p - left), toUp = std::abs(p - up), toUpLeft = std::abs(p - upLeft);
  if (toLeft <= toUp && toLeft <= toUpLeft) return static_cast<uint8_t>(left);
  return static_cast<uint8_t>(toUp <= toUpLeft ? up : upLeft);
}

// `row` filtered with `filter`, `above` being the row before it (zeros for the first).
void FilterRow(Filter filter, const std::vector<uint8_t>& row, const std::vector<uint8_t>& above,
               size_t bytesPerPixel, std::vector<uint8_t>& out) {
  out.resize(row.size());
  for (size_t i = 0; i < row.size(); ++i) {
    const int left = i >= bytesPerPixel ? row[i - bytesPerPixel] : 0;
    const int up = above[i];
    const int upLeft = i >= bytesPerPixel ? above[i - bytesPerPixel] : 0;
    int predicted = 0;
    switch (filter) {
      case Filter::None:
        break;
      case Filter::Sub:
        predicted = left;
        break;
      case Filter::Up:
        predicted = up;
        break;
      case Filter::Average:
        predicted = (left + up) / 2;
        break;
      case Filter::Paeth:
        predicted = PaethOf(left, up, upLeft);
        break;
    }
    out[i] = static_cast<uint8_t>(row[i] - predicted);
  }
}

// The usual measure of how well a filtered row will compress: the sum of its bytes taken as
// signed values, the smaller the better.
size_t Spread(const std::vector<uint8_t>& filtered) {
  size_t sum = 0;
  for (uint8_t byte : filtered) sum += static_cast<size_t>(std::abs(static_cast<int8_t>(byte)));
  return sum;
}

// The zlib stream of `data` at zlib's best compression; nothing if zlib fails, which it does
// only when out of memory.
std::vector<uint8_t> Compressed(const std::vector<uint8_t>& data) {
  uLongf size = compressBound(static_cast<uLong>(data.size()));
  std::vector<uint8_t> out(size);
  if (compress2(out.data(), &size, data.data(), static_cast<uLong>(data.size()),
                Z_BEST_COMPRESSION) != Z_OK) {
    return {};
  }
  out.resize(size);
  return out;
}

}  // namespace

std::vector<uint8_t> EncodePng(const platform::Image& image, PngChannels channels) {
  const bool alpha = channels == PngChannels::Rgba;
  std::vector<uint8_t> header;
  PutU32(header, static_cast<uint32_t>(image.Width()));
  PutU32(header, static_cast<uint32_t>(image.Height()));
  header.insert(header.end(), {BitDepth, alpha ? ColourTypeRgba : ColourTypeRgb, 0 /* deflate */,
                               0 /* filtered row by row */, 0 /* no interlace */});

  // Each row with the filter that suits it best, after the byte that names it.
  const size_t bytesPerPixel = alpha ? 4 : 3;
  const size_t rowBytes = static_cast<size_t>(image.Width()) * bytesPerPixel;
  std::vector<uint8_t> raw;
  raw.reserve(static_cast<size_t>(image.Height()) * (1 + rowBytes));
  std::vector<uint8_t> above(rowBytes, 0), row, filtered, best;
  for (int32_t y = 0; y < image.Height(); ++y) {
    row.clear();
    const platform::Color* pixels = image.Row(y);
    for (int32_t x = 0; x < image.Width(); ++x) {
      row.push_back(platform::RedOf(pixels[x]));
      row.push_back(platform::GreenOf(pixels[x]));
      row.push_back(platform::BlueOf(pixels[x]));
      if (alpha) row.push_back(static_cast<uint8_t>(pixels[x] >> 24));
    }
    Filter bestFilter = Filter::None;
    size_t bestSpread = SIZE_MAX;
    for (const Filter filter : Filters) {
      FilterRow(filter, row, above, bytesPerPixel, filtered);
      const size_t spread = Spread(filtered);
      if (spread < bestSpread) {
        bestSpread = spread;
        bestFilter = filter;
        best.swap(filtered);
      }
    }
    raw.push_back(static_cast<uint8_t>(bestFilter));
    raw.insert(raw.end(), best.begin(), best.end());
    above.swap(row);
  }

  const std::vector<uint8_t> compressed = Compressed(raw);
  if (compressed.empty()) return {};
  std::vector<uint8_t> out(Signature.begin(), Signature.end());
  PutChunk(out, "IHDR", header);
  PutChunk(out, "IDAT", compressed);
  PutChunk(out, "IEND", {});
  return out;
}

bool WritePng(const platform::Image& image, const std::filesystem::path& path,
              PngChannels channels) {
  const std::vector<uint8_t> bytes = EncodePng(image, channels);
  if (bytes.empty()) return false;
  std::error_code ignored;
  if (path.has_parent_path()) std::filesystem::create_directories(path.parent_path(), ignored);
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  file.write(reinterpret_cast<const char*>(bytes.data()),
             static_cast<std::streamsize>(bytes.size()));
  file.close();
  return static_cast<bool>(file);
}

}  // namespace tools
