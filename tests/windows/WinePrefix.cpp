// A Wine prefix for the tests of the Windows build: its folder, its environment, its server.
#include "windows/WinePrefix.h"

#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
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

// wineserver keeps its socket and lock file in a folder of the temporary folder: Debian's Wine
// in wine-XXXXXX (named in the prefix's file "wineserver"), upstream's in .wine-<uid>, each in a
// server-<device>-<inode> of the prefix folder. The lock file stays when the server has gone.
std::filesystem::path ServerFolder(const std::filesystem::path& prefix) {
  std::ifstream named(prefix / "wineserver");
  std::string name;
  if (named && std::getline(named, name)) {
    if (!name.starts_with("wine-") || name.find('/') != std::string::npos) return {};
    // Wine makes it where TMPDIR says, as the prefix was made, or in /tmp.
    for (const std::filesystem::path& base :
         {prefix.parent_path(), std::filesystem::path("/tmp")}) {
      if (std::filesystem::is_directory(base / name)) return base / name;
    }
    return {};
  }
  struct stat info {};
  if (::stat(prefix.c_str(), &info) != 0) return {};
  char folder[64];
  std::snprintf(folder, sizeof folder, "server-%llx-%llx",
                static_cast<unsigned long long>(info.st_dev),
                static_cast<unsigned long long>(info.st_ino));
  return std::filesystem::path("/tmp") / (".wine-" + std::to_string(::getuid())) / folder;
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
  const harness::CommandResult boot = harness::RunCommand(
      {"wineboot", "--init"}, harness::CleanEnvironment(Variables()), BootTimeout);
  if (boot.ExitStatus != 0) {
    throw std::runtime_error("wineboot --init failed in " + Path_.string() + " (" +
                             harness::DescribeStatus(boot.ExitStatus) + "):\n" + boot.Output);
  }
  Stop();
  SetWindowsVersion(WINE_WINDOWS_VERSION);
}

WinePrefix::~WinePrefix() {
  if (!Owned_) return;
  Stop();
  std::error_code ignored;
  if (const std::filesystem::path server = ServerFolder(Path_); !server.empty()) {
    std::filesystem::remove_all(server, ignored);
  }
  std::filesystem::remove_all(Path_, ignored);
}

std::vector<std::string> WinePrefix::Variables() const {
  return {"WINEPREFIX=" + Path_.string(), "WINEDEBUG=-all", "WINEDLLOVERRIDES=mscoree,mshtml="};
}

void WinePrefix::Stop() const {
  // -k asks the server to end every process of the prefix; -w then waits until it has gone.
  harness::RunCommand({"wineserver", "-k"}, harness::CleanEnvironment(Variables()), StopTimeout);
  harness::RunCommand({"wineserver", "-w"}, harness::CleanEnvironment(Variables()), StopTimeout);
}

void WinePrefix::SetDpi(int dpi) const {
  // Wine reads the dpi when a process starts, from where Windows keeps the user's setting.
  const harness::CommandResult set =
      harness::RunCommand({"wine", "reg", "add", "HKCU\\Control Panel\\Desktop", "/v", "LogPixels",
                           "/t", "REG_DWORD", "/d", std::to_string(dpi), "/f"},
                          harness::CleanEnvironment(Variables()), RegistryTimeout);
  if (set.ExitStatus != 0) {
    throw std::runtime_error("cannot set Wine's dpi to " + std::to_string(dpi) + " (" +
                             harness::DescribeStatus(set.ExitStatus) + "):\n" + set.Output);
  }
  // The server writes the registry out as it ends.
  Stop();
}

void WinePrefix::SetWindowsVersion(std::string_view version) const {
  const harness::CommandResult set =
      harness::RunCommand({"wine", "winecfg", "/v", std::string(version)},
                          harness::CleanEnvironment(Variables()), RegistryTimeout);
  if (set.ExitStatus != 0) {
    throw std::runtime_error("cannot set Wine's Windows version to " + std::string(version) + " (" +
                             harness::DescribeStatus(set.ExitStatus) + "):\n" + set.Output);
  }
  Stop();
}

}  // namespace windows_e2e
