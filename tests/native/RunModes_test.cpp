/*
 * Runs tables of texts through command-line splitting, the choice of run mode and strict integer
 * conversion. The mode cases go through SplitCommandLine first and hand its result to
 * DecideRunMode, so a change in splitting can also show up as a wrong mode. The splitter and the
 * integer conversion also have direct checks of their own, and no state passes between the tests.
 */
#include <gtest/gtest.h>

#include "shell/RunModes.h"

namespace corvelle {
namespace {

struct ModeCase {
  const char* commandLine;
  TRunMode mode;
};

class RunModeFromCommandLine : public testing::TestWithParam<ModeCase> {};

TEST_P(RunModeFromCommandLine, NoArgumentConfiguresOtherwiseTheSecondCharacterDecides) {
  // The program name goes in front because the splitter returns it as the first argument. With the
  // empty text only "corvelle.scr " is left, whose trailing space adds no second argument.
  const auto args = SplitCommandLine(std::string("corvelle.scr ") + GetParam().commandLine);
  EXPECT_EQ(DecideRunMode(args), GetParam().mode) << GetParam().commandLine;
}

// "xp" selects the preview by its second character, while the argument "p" has none and falls to
// the show. "/c:1234" shows that what follows the second character does not matter.
INSTANTIATE_TEST_SUITE_P(Table, RunModeFromCommandLine,
                         testing::Values(ModeCase{"/p 5678", TRunMode::Preview}, ModeCase{"/P 5678", TRunMode::Preview},
                                         ModeCase{"-p 5678", TRunMode::Preview}, ModeCase{"xp", TRunMode::Preview},
                                         ModeCase{"/c", TRunMode::Configuration},
                                         ModeCase{"/C", TRunMode::Configuration},
                                         ModeCase{"/c:1234", TRunMode::Configuration},
                                         ModeCase{"\"/c\"", TRunMode::Configuration}, ModeCase{"/s", TRunMode::Show},
                                         ModeCase{"/S", TRunMode::Show}, ModeCase{"/a", TRunMode::Show},
                                         ModeCase{"p 5678", TRunMode::Show}, ModeCase{"xs", TRunMode::Show},
                                         // No argument at all: Explorer's "Configure". An argument that is empty is
                                         // still an argument.
                                         ModeCase{"", TRunMode::Configuration},
                                         ModeCase{"   ", TRunMode::Configuration}, ModeCase{"\"\"", TRunMode::Show},
                                         // Only a to z are upper-cased: no other letter maps to P.
                                         ModeCase{"/\xF0", TRunMode::Show}));

TEST(SplitCommandLine, SpacesAndControlCharactersSeparateQuotesGroupAndAreDropped) {
  using V = std::vector<std::string>;
  EXPECT_EQ(SplitCommandLine(""), V{});
  EXPECT_EQ(SplitCommandLine("a.scr /p 5678"), (V{"a.scr", "/p", "5678"}));
  EXPECT_EQ(SplitCommandLine("  a.scr\t/p\r\n5678  "), (V{"a.scr", "/p", "5678"}));
  EXPECT_EQ(SplitCommandLine("\"C:\\Program Files\\a.scr\" /c"), (V{"C:\\Program Files\\a.scr", "/c"}));
  // A closing quote does not end the argument: /p, 12 and the bare 34 join into /p1234, and the
  // doubled quote in the middle leaves no quote character behind.
  EXPECT_EQ(SplitCommandLine("a \"/p\"\"12\"34"), (V{"a", "/p1234"}));
  // A quote that is never closed groups to the end of the text, so the space stays in the
  // argument.
  EXPECT_EQ(SplitCommandLine("a \"/p 12"), (V{"a", "/p 12"}));
  EXPECT_EQ(SplitCommandLine("a \"\" b"), (V{"a", "", "b"}));
}

struct IntCase {
  const char* text;
  // nullopt means the text is refused, which keeps a failure apart from a valid 0.
  std::optional<int32_t> value;
};

class StrictIntegerConversion : public testing::TestWithParam<IntCase> {};

TEST_P(StrictIntegerConversion, WholeTextOrNothing) {
  EXPECT_EQ(StrToIntStrict(GetParam().text), GetParam().value) << '"' << GetParam().text << '"';
}

// The sign comes before the hexadecimal prefix, so "-$10" is -16, and "1A" without a prefix is
// refused. -2147483648 must pass although its magnitude is one more than INT32_MAX.
INSTANTIATE_TEST_SUITE_P(
    Table, StrictIntegerConversion,
    testing::Values(IntCase{"5678", 5678}, IntCase{"+5678", 5678}, IntCase{"-5678", -5678}, IntCase{"0", 0},
                    IntCase{"$1A2b", 0x1A2B}, IntCase{"x1A", 0x1A}, IntCase{"X1a", 0x1A}, IntCase{"0x1A", 0x1A},
                    IntCase{"0X1a", 0x1A}, IntCase{"-$10", -16}, IntCase{"2147483647", 2147483647},
                    IntCase{"-2147483648", INT32_MIN}, IntCase{"$7FFFFFFF", 2147483647}, IntCase{"", std::nullopt},
                    IntCase{"-", std::nullopt}, IntCase{"$", std::nullopt}, IntCase{"0x", std::nullopt},
                    IntCase{"abc", std::nullopt}, IntCase{"12x", std::nullopt}, IntCase{" 12", std::nullopt},
                    IntCase{"12 ", std::nullopt}, IntCase{"1A", std::nullopt}, IntCase{"2147483648", std::nullopt},
                    IntCase{"-2147483649", std::nullopt}, IntCase{"99999999999999999999", std::nullopt},
                    IntCase{"$100000000", std::nullopt}));

}  // namespace
}  // namespace corvelle
