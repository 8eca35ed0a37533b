// A Wine prefix for the tests of the Windows build: its folder, its environment, its server.
#include "windows/WinePrefix.h"

#include <stdlib.h>

#include <chrono>
#include <fstream>
#include <stdexcept>
#include <string_view>

#include "harness/Process.h"

namespace windows_e2e {

namespace {

using std::chrono::seconds;

// Booting a prefix copies Wine's system files into it, which takes a while on a slow machine.
constexpr seconds BootTimeout{180};
constexpr seconds StopTimeout{30};
constexpr seconds RegistryTimeout{60};

std::filesystem::path MakeTemporaryFolder() {
  std::string pattern = (std::filesystem::temp_directory_path() / "masked-sprite-wine-XXXXXX");
  if (mkdtemp(pattern.data()) == nullptr) {
    throw std::runtime_error("cannot make a temporary folder for the Wine prefix");
  }
  return pattern;
}

}  // namespace

WinePrefix::WinePrefix(const std::filesystem::path& pathFile) {
  std::ifstream in(pathFile);
  std::string named;
  if (in && std::getline(in, named) && !named.empty()) {
    Path_ = named;
    return;
  }
  Path_ = MakeTemporaryFolder();
  Owned_ = true;
  const harness::CommandResult boot =
      harness::RunCommand({"wineboot", "--init"}, Environment(), BootTimeout);
  if (boot.ExitStatus != 0) {
    throw std::runtime_error("wineboot --init failed in " + Path_.string() + " (" +
                             harness::DescribeStatus(boot.ExitStatus) + "):\n" + boot.Output);
  }
  Stop();
}

WinePrefix::~WinePrefix() {
  if (!Owned_) return;
  Stop();
  std::error_code ignored;
  std::filesystem::remove_all(Path_, ignored);
}

std::vector<std::string> WinePrefix::Environment(const std::string& display) const {
  // Wine settings of the caller's would reach the program too; the prefix's own go in their
  // place.
  std::vector<std::string> environment;
  for (std::string& entry : harness::CleanEnvironment()) {
    if (!std::string_view(entry).starts_with("WINE")) environment.push_back(std::move(entry));
  }
  environment.insert(environment.end(), {"WINEPREFIX=" + Path_.string(), "WINEDEBUG=-all",
                                         "WINEDLLOVERRIDES=mscoree,mshtml="});
  if (!display.empty()) environment.push_back("DISPLAY=" + display);
  return environment;
}

void WinePrefix::Stop() const {
  // -k asks the server to end every process of the prefix; -w then waits until it has gone.
  harness::RunCommand({"wineserver", "-k"}, Environment(), StopTimeout);
  harness::RunCommand({"wineserver", "-w"}, Environment(), StopTimeout);
}

void WinePrefix::SetDpi(int dpi) const {
  // Wine reads the dpi when a process starts, from where Windows keeps the user's setting.
  const harness::CommandResult set =
      harness::RunCommand({"wine", "reg", "add", "HKCU\\Control Panel\\Desktop", "/v", "LogPixels",
                           "/t", "REG_DWORD", "/d", std::to_string(dpi), "/f"},
                          Environment(), RegistryTimeout);
  if (set.ExitStatus != 0) {
    throw std::runtime_error("cannot set Wine's dpi to " + std::to_string(dpi) + " (" +
                             harness::DescribeStatus(set.ExitStatus) + "):\n" + set.Output);
  }
  // The server writes the registry out as it ends.
  Stop();
}

}  // namespace windows_e2e
