// The account that compositors refusing root (sway, cage) run under when the tests run as root.
#include "harness/UnprivilegedUser.h"

#include <pwd.h>
#include <unistd.h>

#include <chrono>
#include <optional>
#include <stdexcept>

#include "harness/Process.h"
#include "harness/Timing.h"

namespace harness {

namespace {

constexpr const char* AccountName = "masked-sprite-test";

std::optional<UnprivilegedUser> Lookup() {
  const passwd* entry = getpwnam(AccountName);
  if (entry == nullptr) return std::nullopt;
  const std::string uid = std::to_string(entry->pw_uid);
  const std::string gid = std::to_string(entry->pw_gid);
  return UnprivilegedUser{
      .Uid = entry->pw_uid,
      .Gid = entry->pw_gid,
      .Prefix = {"setpriv", "--reuid=" + uid, "--regid=" + gid, "--clear-groups", "--"}};
}

}  // namespace

UnprivilegedUser CompositorUser() {
  if (geteuid() != 0) return {.Uid = geteuid(), .Gid = getegid(), .Prefix = {}};
  if (std::optional<UnprivilegedUser> user = Lookup()) return *user;
  // A system account without a home or a login shell: it only ever runs the compositors.
  const CommandResult made = RunCommand(
      {"useradd", "--system", "--no-create-home", "--shell", "/usr/sbin/nologin", AccountName},
      CleanEnvironment(), UseraddTimeout);
  // Another test process may have made it at the same time; what counts is that it is there.
  if (std::optional<UnprivilegedUser> user = Lookup()) return *user;
  throw std::runtime_error(std::string("cannot make the account ") + AccountName +
                           " that sway and cage must run under (" +
                           DescribeStatus(made.ExitStatus) + "): " + made.Output);
}

}  // namespace harness
