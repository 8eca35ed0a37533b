// Runs make-assets into a fresh folder and compares what it writes with the committed files.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <ostream>
#include <set>
#include <span>
#include <string>
#include <vector>

#include <zlib.h>

#include "platform/core/Image.h"
#include "platform/picture/PictureDecoder.h"
#include "support/ImageDifference.h"

#ifndef MAKE_ASSETS
#error "MAKE_ASSETS must name the make-assets executable"
#endif
#ifndef SOURCE_DIR
#error "SOURCE_DIR must name the source tree that holds the committed files"
#endif

namespace {

using Bytes = std::vector<uint8_t>;
namespace fs = std::filesystem;

// How a written file must match its committed copy. A JPEG is compared by what it shows and by
// its segment sequence, since another build of the encoder may order its bits differently; a PNG
// (alone or inside the Windows icon) by its chunks, its header and its rows as zlib inflates
// them, since another zlib may compress the same rows to other bytes.
enum class Match { Bytes, JpegPixelsAndMarkers, PngRowsAndChunks, IcoOfPngs };

struct GoldenFile {
  const char* Path;  // in the source tree, and in make-assets' output folder
  Match How;
};

// Every file make-assets writes; a new output needs a row here.
constexpr GoldenFile GoldenFiles[] = {
    {"assets/floor.jpg", Match::JpegPixelsAndMarkers},
    {"assets/sprite.bmp", Match::Bytes},
    {"assets/mask.bmp", Match::Bytes},
    {"assets/icons.bin", Match::Bytes},
    {"packaging/masked-sprite.xpm", Match::Bytes},
    {"packaging/masked-sprite-16.png", Match::PngRowsAndChunks},
    {"packaging/masked-sprite-24.png", Match::PngRowsAndChunks},
    {"packaging/masked-sprite-32.png", Match::PngRowsAndChunks},
    {"packaging/masked-sprite-48.png", Match::PngRowsAndChunks},
    {"packaging/masked-sprite-64.png", Match::PngRowsAndChunks},
    {"packaging/masked-sprite-128.png", Match::PngRowsAndChunks},
    {"packaging/masked-sprite-256.png", Match::PngRowsAndChunks},
    {"packaging/windows/masked-sprite.ico", Match::IcoOfPngs},
};

void PrintTo(const GoldenFile& file, std::ostream* out) {
  *out << file.Path;
}

std::optional<Bytes> ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The markers of a JPEG's segments up to the start of its scan, then the marker it ends with.
std::vector<int> JpegMarkers(const Bytes& jpeg) {
  std::vector<int> markers;
  size_t at = 0;
  while (at + 1 < jpeg.size() && jpeg[at] == 0xFF) {
    const uint8_t marker = jpeg[at + 1];
    markers.push_back(marker);
    if (marker == 0xD8) {  // the start of the image has no length
      at += 2;
      continue;
    }
    if (marker == 0xDA || at + 3 >= jpeg.size()) break;  // entropy-coded data follows
    at += 2 + ((size_t{jpeg[at + 2]} << 8) | jpeg[at + 3]);
  }
  if (jpeg.size() >= 2) markers.push_back(jpeg[jpeg.size() - 1] | (jpeg[jpeg.size() - 2] << 8));
  return markers;
}

uint32_t BigEndian32(std::span<const uint8_t> bytes, size_t at) {
  return (uint32_t{bytes[at]} << 24) | (uint32_t{bytes[at + 1]} << 16) |
         (uint32_t{bytes[at + 2]} << 8) | bytes[at + 3];
}

uint32_t LittleEndian(std::span<const uint8_t> bytes, size_t at, size_t count) {
  uint32_t value = 0;
  for (size_t i = count; i-- > 0;) value = (value << 8) | bytes[at + i];
  return value;
}

// What of a PNG file is ours: the types of its chunks in order, its header, and its image data
// inflated, that is each row's filter byte and filtered bytes. Equal filter bytes and equal
// filtered rows are equal pixels.
struct PngContent {
  std::vector<std::string> Chunks;
  Bytes Header;
  Bytes Rows;
  bool operator==(const PngContent&) const = default;
};

// Reads `png`, checking its signature, each chunk's length and CRC, and that its image data
// inflates to exactly the rows its header calls for; an error says what is wrong.
std::optional<PngContent> ReadPng(std::span<const uint8_t> png, std::string& error) {
  constexpr uint8_t Signature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  constexpr size_t HeaderSize = 13;
  if (png.size() < sizeof Signature ||
      !std::equal(std::begin(Signature), std::end(Signature), png.begin())) {
    error = "no PNG signature";
    return std::nullopt;
  }
  PngContent content;
  Bytes compressed;
  for (size_t at = sizeof Signature; at < png.size();) {
    if (png.size() - at < 12 || png.size() - at - 12 < BigEndian32(png, at)) {
      error = "a chunk runs past the end";
      return std::nullopt;
    }
    const size_t length = BigEndian32(png, at);
    const std::span<const uint8_t> typed = png.subspan(at + 4, 4 + length);
    if (crc32(crc32(0, nullptr, 0), typed.data(), static_cast<uInt>(typed.size())) !=
        BigEndian32(png, at + 8 + length)) {
      error = "a chunk's CRC is wrong";
      return std::nullopt;
    }
    const std::string type(typed.begin(), typed.begin() + 4);
    const std::span<const uint8_t> data = typed.subspan(4);
    content.Chunks.push_back(type);
    if (type == "IHDR") content.Header.assign(data.begin(), data.end());
    if (type == "IDAT") compressed.insert(compressed.end(), data.begin(), data.end());
    at += 12 + length;
  }
  if (content.Header.size() != HeaderSize || content.Header[8] != 8 ||
      (content.Header[9] != 2 && content.Header[9] != 6)) {
    error = "no header of 8-bit RGB or RGBA";
    return std::nullopt;
  }
  const size_t bytesPerPixel = content.Header[9] == 6 ? 4 : 3;
  const size_t rowsSize =
      BigEndian32(content.Header, 4) * (1 + size_t{BigEndian32(content.Header, 0)} * bytesPerPixel);
  content.Rows.resize(rowsSize + 1);  // one more, so that a longer stream shows
  uLongf inflated = static_cast<uLongf>(content.Rows.size());
  if (uncompress(content.Rows.data(), &inflated, compressed.data(),
                 static_cast<uLong>(compressed.size())) != Z_OK ||
      inflated != rowsSize) {
    error = "its image data does not inflate to the rows its header calls for";
    return std::nullopt;
  }
  content.Rows.resize(rowsSize);
  return content;
}

// Expects the two PNG files to hold the same chunks, header and rows.
void ExpectSamePng(std::span<const uint8_t> written, std::span<const uint8_t> committed,
                   const std::string& what) {
  std::string error;
  const std::optional<PngContent> got = ReadPng(written, error);
  ASSERT_TRUE(got) << what << " as written: " << error;
  const std::optional<PngContent> expected = ReadPng(committed, error);
  ASSERT_TRUE(expected) << what << " as committed: " << error;
  EXPECT_EQ(got->Chunks, expected->Chunks) << what << ": chunks";
  EXPECT_EQ(got->Header, expected->Header) << what << ": header";
  if (got->Header != expected->Header) return;
  const auto [differs, _] = std::mismatch(got->Rows.begin(), got->Rows.end(),
                                          expected->Rows.begin(), expected->Rows.end());
  EXPECT_TRUE(got->Rows == expected->Rows)
      << what << ": rows differ from inflated byte " << (differs - got->Rows.begin());
}

// Expects the two ICO files to hold the same images, each a PNG file, in the same order.
void ExpectSameIco(const Bytes& written, const Bytes& committed, const std::string& what) {
  constexpr size_t HeaderSize = 6, EntrySize = 16;
  // The images' sizes, planes and depths: the entry less the PNG's length and offset.
  constexpr size_t EntryDescription = 8;
  const auto images = [&](const Bytes& ico) {
    std::vector<std::pair<Bytes, std::span<const uint8_t>>> out;
    if (ico.size() < HeaderSize) return out;
    const size_t count = LittleEndian(ico, 4, 2);
    for (size_t i = 0; i < count && HeaderSize + (i + 1) * EntrySize <= ico.size(); ++i) {
      const size_t entry = HeaderSize + i * EntrySize;
      const size_t size = LittleEndian(ico, entry + 8, 4),
                   offset = LittleEndian(ico, entry + 12, 4);
      if (offset > ico.size() || ico.size() - offset < size) break;
      out.emplace_back(Bytes(ico.begin() + entry, ico.begin() + entry + EntryDescription),
                       std::span<const uint8_t>(ico).subspan(offset, size));
    }
    return out;
  };
  ASSERT_EQ(Bytes(written.begin(), written.begin() + std::min(written.size(), HeaderSize)),
            Bytes(committed.begin(), committed.begin() + std::min(committed.size(), HeaderSize)))
      << what << ": header";
  const auto got = images(written), expected = images(committed);
  ASSERT_EQ(got.size(), LittleEndian(written, 4, 2))
      << what << " as written: an entry is out of bounds";
  ASSERT_EQ(got.size(), expected.size()) << what << ": images";
  for (size_t i = 0; i < got.size(); ++i) {
    const std::string image = what + ", image " + std::to_string(i);
    EXPECT_EQ(got[i].first, expected[i].first) << image << ": directory entry";
    ExpectSamePng(got[i].second, expected[i].second, image);
  }
}

// make-assets' output, written once for all the comparisons into a folder of its own that goes
// when the tests end.
struct GeneratedFiles {
  GeneratedFiles() {
    std::string pattern = (fs::temp_directory_path() / "make-assets-golden-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) return;
    Dir = pattern;
    const std::string command = std::string("\"") + MAKE_ASSETS + "\" \"" +
                                (Dir / "assets").string() + "\" \"" + (Dir / "packaging").string() +
                                "\" > /dev/null";
    ExitStatus = std::system(command.c_str());
  }
  ~GeneratedFiles() {
    std::error_code ignored;
    if (!Dir.empty()) fs::remove_all(Dir, ignored);
  }
  fs::path Dir;
  int ExitStatus = -1;
};

class MakeAssetsOutput : public testing::TestWithParam<GoldenFile> {
 protected:
  void SetUp() override {
    ASSERT_FALSE(Output().Dir.empty()) << "cannot make a temporary folder";
    ASSERT_EQ(Output().ExitStatus, 0) << MAKE_ASSETS << " failed";
  }
  static const GeneratedFiles& Output() {
    static const GeneratedFiles files;
    return files;
  }
};

TEST_P(MakeAssetsOutput, EqualsTheCommittedFile) {
  const GoldenFile& file = GetParam();
  const std::optional<Bytes> written = ReadFile(Output().Dir / file.Path);
  const std::optional<Bytes> committed = ReadFile(fs::path(SOURCE_DIR) / file.Path);
  ASSERT_TRUE(written) << "make-assets wrote no " << file.Path;
  ASSERT_TRUE(committed) << file.Path << " is not in the source tree";
  switch (file.How) {
    case Match::Bytes: {
      const auto [differs, _] =
          std::mismatch(written->begin(), written->end(), committed->begin(), committed->end());
      EXPECT_TRUE(*written == *committed)
          << file.Path << ": " << written->size() << " bytes written, " << committed->size()
          << " committed, first difference at offset " << (differs - written->begin());
      break;
    }
    case Match::JpegPixelsAndMarkers: {
      EXPECT_EQ(JpegMarkers(*written), JpegMarkers(*committed)) << file.Path << ": markers";
      const platform::Image got = platform::DecodePicture(*written, file.Path);
      const platform::Image expected = platform::DecodePicture(*committed, file.Path);
      EXPECT_TRUE(got == expected)
          << file.Path << ": " << testing_support::FirstDifference(got, expected);
      break;
    }
    case Match::PngRowsAndChunks:
      ExpectSamePng(*written, *committed, file.Path);
      break;
    case Match::IcoOfPngs:
      ExpectSameIco(*written, *committed, file.Path);
      break;
  }
}

INSTANTIATE_TEST_SUITE_P(Files, MakeAssetsOutput, testing::ValuesIn(GoldenFiles),
                         [](const testing::TestParamInfo<GoldenFile>& info) {
                           std::string name = fs::path(info.param.Path).filename().string();
                           std::replace_if(
                               name.begin(), name.end(),
                               [](unsigned char c) { return !std::isalnum(c); }, '_');
                           return name;
                         });

// So that no output goes unchecked: a file the table does not name fails here.
TEST_F(MakeAssetsOutput, WritesOnlyTheFilesOfTheTable) {
  std::set<std::string> expected;
  for (const GoldenFile& file : GoldenFiles) expected.insert(file.Path);
  std::set<std::string> written;
  for (const auto& entry : fs::recursive_directory_iterator(Output().Dir)) {
    if (entry.is_regular_file())
      written.insert(entry.path().lexically_relative(Output().Dir).generic_string());
  }
  EXPECT_EQ(written, expected);
}

}  // namespace
