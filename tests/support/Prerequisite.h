// What a test does when a server, compositor or tool it needs cannot run here: a failure that
// names it where the run promises every test, else a skip that names it.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <string_view>

namespace testing_support {

// A CI run (CI set, as CI services set it), or a build that insists on its end-to-end tests
// (MASKED_SPRITE_E2E=ON, as the presets set it), promises every test: one that cannot run there
// is lost coverage, not a choice.
inline bool EveryTestPromised() {
#ifdef MASKED_SPRITE_E2E_REQUIRED
  return true;
#else
  const char* ci = std::getenv("CI");
  if (ci == nullptr) return false;
  const std::string_view value = ci;
  return !value.empty() && value != "0" && value != "false";
#endif
}

}  // namespace testing_support

// Used as GTEST_SKIP() is, in a function that returns nothing:
//   if (!Installed("weston")) MISSING_PREREQUISITE() << "weston is not installed";
#define MISSING_PREREQUISITE()                                                     \
  return GTEST_MESSAGE_(::testing_support::EveryTestPromised()                     \
                            ? "missing, and this run promises every test (CI, or " \
                              "MASKED_SPRITE_E2E=ON)"                              \
                            : "Skipped",                                           \
                        ::testing_support::EveryTestPromised()                     \
                            ? ::testing::TestPartResult::kFatalFailure             \
                            : ::testing::TestPartResult::kSkip)
