// The real-window fixture with the program built here on a private X server, found by its
// window, and where the scene lays out its panels.
#include "e2e/ProgramFixture.h"

namespace e2e {

harness::Launch Native(std::vector<std::string> environment, std::string path) {
  return {.Path = std::move(path), .Environment = std::move(environment)};
}

Layout LayoutOf(const scene::Form1& form) {
  return {.Client = form.ClientSize(),
          .FloorOuter = form.PictureFloor.OuterRect(),
          .FloorClient = form.PictureFloor.ClientRect(),
          .SpriteOuter = form.PictureMain.OuterRect(),
          .MaskOuter = form.PictureMirror.OuterRect(),
          .MaskClient = form.PictureMirror.ClientRect()};
}

void ProgramFixture::SetUp() {
  WindowFixture::SetUp();
  if (HasFatalFailure()) return;
  StartServer();
  StartForm(Native());
  ExpectProgramRunning = true;
}

}  // namespace e2e
