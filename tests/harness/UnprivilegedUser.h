// The account that compositors refusing root (sway, cage) run under when the tests run as root.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace harness {

struct UnprivilegedUser {
  uid_t Uid = 0;
  gid_t Gid = 0;
  // What a command is started through to run as this user ("setpriv ... --"); empty when the
  // tests already run as an ordinary user, who is then the user.
  std::vector<std::string> Prefix;
};

// The user for compositors: this process's own when it is not root; otherwise the system
// account masked-sprite-test, made with useradd the first time. Throws std::runtime_error when
// the account cannot be made.
UnprivilegedUser CompositorUser();

}  // namespace harness
