// The layout of a Windows bitmap file (24-bit, uncompressed): where its header fields lie and how
// its rows are padded, for the reader, the picture generator and the tests.
#pragma once

#include <cstddef>
#include <cstdint>

namespace platform::bmp {

// The 14-byte file header: "BM", file size, two reserved words, offset of the pixel rows.
constexpr size_t FileHeaderSize = 14;
constexpr size_t FileSizeAt = 2;
constexpr size_t ReservedAt = 6;
constexpr size_t PixelOffsetAt = 10;

// The info header that follows it, BITMAPINFOHEADER's fields; V4 and V5 headers add colour
// masks and colour-space data after these.
constexpr size_t InfoSizeAt = 14;
constexpr size_t WidthAt = 18;
constexpr size_t HeightAt = 22;
constexpr size_t PlanesAt = 26;
constexpr size_t BitCountAt = 28;
constexpr size_t CompressionAt = 30;
constexpr size_t ImageSizeAt = 34;
constexpr uint32_t InfoHeaderSize = 40;
constexpr uint32_t V4HeaderSize = 108;
constexpr uint32_t V5HeaderSize = 124;
constexpr uint32_t HeadersSize = FileHeaderSize + InfoHeaderSize;

constexpr uint16_t Planes = 1;
constexpr uint16_t BitCount = 24;
constexpr uint32_t UncompressedRgb = 0;  // BI_RGB
constexpr int64_t BytesPerPixel = 3;
constexpr int64_t RowAlignment = 4;

// The bytes of one stored row: its pixels, padded to a multiple of four.
constexpr int64_t RowBytes(int64_t width) {
  return (width * BytesPerPixel + RowAlignment - 1) / RowAlignment * RowAlignment;
}

}  // namespace platform::bmp
