// Failure pictures land as PNG files, in folders that need not exist yet.
#include "harness/Artifacts.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <iterator>
#include <string>

namespace harness {
namespace {

// Saves a tiny picture two missing folders deep, under a root that carries the process id so that
// concurrent runs do not share it, and checks the PNG signature but not the pixels.
TEST(SavePicture, WritesAPngFileMakingItsFolders) {
  const std::filesystem::path root = std::filesystem::temp_directory_path() /
                                     ("masked-sprite-artifacts-" + std::to_string(getpid()));
  const std::filesystem::path path = root / "nested" / "shot.png";
  ASSERT_TRUE(SavePicture(platform::Image(3, 2, platform::Rgb(255, 0, 128)), path));
  std::ifstream in(path, std::ios::binary);
  const std::string bytes{std::istreambuf_iterator<char>(in), {}};
  EXPECT_TRUE(bytes.starts_with("\x89PNG\r\n\x1a\n")) << "expected a PNG signature";
  std::filesystem::remove_all(root);
  // /proc takes no new folders, even from root, so create_directories reports an error and
  // SavePicture returns false without trying to write.
  EXPECT_FALSE(SavePicture(platform::Image(1, 1), "/proc/no-such-folder/shot.png"));
}

}  // namespace
}  // namespace harness
