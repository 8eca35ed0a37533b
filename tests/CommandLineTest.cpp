// The program's arguments: what each asks for, and the status and lines it answers with.
#include "scene/CommandLine.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

namespace scene {
namespace {

TEST(CommandLine, NoArgumentOpensTheWindow) {
  EXPECT_FALSE(AnswerCommandLine({}).has_value());
}

TEST(CommandLine, AnswersEachArgument) {
  enum class Answer { Usage, Version, Mistake };
  struct Case {
    std::vector<std::string_view> Arguments;
    Answer Expected;
    std::string NamedInError;
  };
  const Case cases[] = {
      {{"--help"}, Answer::Usage, ""},
      {{"-h"}, Answer::Usage, ""},
      {{"--version"}, Answer::Version, ""},
      {{"--version", "--help"}, Answer::Usage, ""},
      {{"--help", "--help"}, Answer::Usage, ""},
      {{"--bogus"}, Answer::Mistake, "'--bogus'"},
      {{"-V"}, Answer::Mistake, "'-V'"},
      {{"--Help"}, Answer::Mistake, "'--Help'"},
      {{"--help="}, Answer::Mistake, "'--help='"},
      {{"help"}, Answer::Mistake, "'help'"},
      {{""}, Answer::Mistake, "''"},
      {{"-"}, Answer::Mistake, "'-'"},
      {{"--"}, Answer::Mistake, "'--'"},
      // A mistake is named even beside a known option, and the first one is named.
      {{"--help", "--bogus"}, Answer::Mistake, "'--bogus'"},
      {{"--version", "x", "y"}, Answer::Mistake, "'x'"},
  };
  for (const Case& c : cases) {
    std::string shown;
    for (std::string_view a : c.Arguments) shown += " [" + std::string(a) + "]";
    SCOPED_TRACE("arguments:" + shown);
    const std::optional<CommandLineAnswer> answer = AnswerCommandLine(c.Arguments);
    ASSERT_TRUE(answer.has_value());
    switch (c.Expected) {
      case Answer::Usage:
        EXPECT_EQ(answer->Status, 0);
        EXPECT_TRUE(answer->Out.starts_with("Usage: masked-sprite [--help | --version]\n"))
            << answer->Out;
        EXPECT_NE(answer->Out.find("--version"), std::string::npos);
        EXPECT_EQ(answer->Err, "");
        break;
      case Answer::Version:
        EXPECT_EQ(answer->Status, 0);
        EXPECT_EQ(answer->Out, "masked-sprite " MASKED_SPRITE_VERSION "\n");
        EXPECT_EQ(answer->Err, "");
        break;
      case Answer::Mistake:
        EXPECT_EQ(answer->Status, BadArgumentStatus);
        EXPECT_EQ(answer->Out, "");
        EXPECT_EQ(answer->Err, "masked-sprite: unknown argument " + c.NamedInError +
                                   " (see masked-sprite --help)\n");
        break;
    }
  }
}

TEST(CommandLine, UsageLinesFitAnEightyColumnTerminal) {
  const std::string usage = AnswerCommandLine(std::vector<std::string_view>{"--help"})->Out;
  ASSERT_TRUE(usage.ends_with('\n'));
  size_t start = 0;
  for (size_t end = usage.find('\n'); end != std::string::npos; end = usage.find('\n', start)) {
    EXPECT_LE(end - start, 80u) << usage.substr(start, end - start);
    start = end + 1;
  }
}

}  // namespace
}  // namespace scene
