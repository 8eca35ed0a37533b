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
#include <string>
#include <vector>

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
// its segment sequence, since another build of the encoder may order its bits differently.
enum class Match { Bytes, JpegPixelsAndMarkers };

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
    {"packaging/masked-sprite-16.png", Match::Bytes},
    {"packaging/masked-sprite-24.png", Match::Bytes},
    {"packaging/masked-sprite-32.png", Match::Bytes},
    {"packaging/masked-sprite-48.png", Match::Bytes},
    {"packaging/masked-sprite-64.png", Match::Bytes},
    {"packaging/masked-sprite-128.png", Match::Bytes},
    {"packaging/masked-sprite-256.png", Match::Bytes},
    {"packaging/windows/masked-sprite.ico", Match::Bytes},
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
