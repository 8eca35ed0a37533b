// A Wine prefix for the tests of the Windows build: its folder, its environment, its server.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace windows_e2e {

class WinePrefix {
 public:
  // Uses the prefix whose folder `pathFile` names, as the test run's set-up leaves it, or, when
  // there is no such file, boots a fresh one in a temporary folder of its own that goes with
  // it. Throws std::runtime_error when wineboot fails.
  explicit WinePrefix(const std::filesystem::path& pathFile);
  ~WinePrefix();
  WinePrefix(const WinePrefix&) = delete;
  WinePrefix& operator=(const WinePrefix&) = delete;

  const std::filesystem::path& Path() const { return Path_; }
  // What a Wine process in the prefix has set on top of a clean environment: its folder, no
  // debug output, no offer to install Mono or Gecko.
  std::vector<std::string> Variables() const;
  // Ends every process of the prefix and waits until its server has gone, so that the next
  // program starts with a server and a desktop process on its own display.
  void Stop() const;
  // Sets the dpi of the prefix's screens (LogPixels in its registry, 96 by default) for the
  // programs started after it; ends the prefix's processes. Throws std::runtime_error when Wine
  // cannot write it.
  void SetDpi(int dpi) const;
  // Sets the Windows version the prefix reports ("win10", "win7": winecfg's names) for the
  // programs started after it; ends the prefix's processes. Throws std::runtime_error when
  // winecfg fails.
  void SetWindowsVersion(std::string_view version) const;

 private:
  std::filesystem::path Path_;
  bool Owned_ = false;
};

}  // namespace windows_e2e
