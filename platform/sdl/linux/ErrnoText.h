// The user's words for why a system call failed, as the program's messages quote them.
#pragma once

#include <string>

namespace platform {

// strerror's text in lower case ("permission denied", "too many open files"), and "out of
// memory" for ENOMEM.
std::string ErrnoText(int error);

}  // namespace platform
