// The level tools' shared command line: defaults, the shared options, each tool's own, and the
// usage errors a designer sees.
#include "game/level_tools/tool_args.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/level_tools/level_mode.h"

namespace ink {
namespace {

// One command line with the result expected from it. The rows further down fill the members by
// position, so a member added or moved here shifts what each row means. The members with defaults
// come last, so a row can stop after its words.
struct ArgsCase {
  const char* name;
  std::vector<const char*> args;          // after the program name
  std::string dataDir, sceneName, error;  // sceneName: empty is the mode's own
  std::vector<std::string> words;
  bool help = false, first = false;
  // The same 5 and 3 that the test body starts from: a row without --grid expects them to come
  // back untouched, so change both places together.
  int cols = 5, rows = 3;
};

class ToolArgsTest : public ::testing::TestWithParam<ArgsCase> {};

TEST_P(ToolArgsTest, ReadsTheLineAsATool) {
  const ArgsCase& c = GetParam();
  std::vector<const char*> argv{"tool"};
  argv.insert(argv.end(), c.args.begin(), c.args.end());
  bool first = false;
  int cols = 5, rows = 3;
  // One option without a value and one with. Each handler writes to the locals above through
  // references and returns an empty string for success or the text of the usage error.
  const std::vector<ToolOption> own{
      {"--first", false,
       [&](const std::string&) {
         first = true;
         return std::string();
       }},
      {"--grid", true, [&](const std::string& v) {
         // With limits 1 to 100, "6x2" must set cols to 6 and rows to 2. "0x3" falls below the
         // range and "6x2x" has text left over, so both must end in the error.
         return std::string(ParseSize(v, 1, 100, cols, rows) ? "" : "--grid needs COLSxROWS");
       }}};
  const ToolCommandLine cl = ParseToolArgs(int(argv.size()), argv.data(), own, "data");
  EXPECT_EQ(cl.error, c.error);
  EXPECT_EQ(cl.help, c.help);
  // After an error or a help request the other fields are not compared, which is why such rows
  // leave them empty.
  if (!c.error.empty() || c.help) return;
  EXPECT_EQ(cl.dataDir, c.dataDir);
  EXPECT_EQ(cl.sceneName, c.sceneName);
  EXPECT_EQ(cl.words, c.words);
  EXPECT_EQ(first, c.first);
  EXPECT_EQ(cols, c.cols);
  EXPECT_EQ(rows, c.rows);
}

// Whatever comes first decides: a bad --grid before -h gives the error and no help, while --help
// before --bogus gives help and no error. The name becomes part of the test's name, so it must be
// unique and hold no spaces or punctuation.
INSTANTIATE_TEST_SUITE_P(
    Lines, ToolArgsTest,
    ::testing::Values(
        ArgsCase{"Defaults", {}, "data", "", "", {}},
        ArgsCase{"SharedAndOwnOptionsAmongWords",
                 {"7", "--data", "/d", "--first", "P3", "--scene", "Other", "--grid", "6x2",
                  "--mode", "dts"},
                 "/d",
                 "Other",
                 "",
                 {"7", "P3"},
                 false,
                 true,
                 6,
                 2},
        ArgsCase{"StopsAtTheFirstError",
                 {"7", "--grid", "x", "-h"},
                 "",
                 "",
                 "--grid needs COLSxROWS",
                 {}},
        ArgsCase{"Help", {"--help", "--bogus"}, "", "", "", {}, true},
        ArgsCase{"UnknownOption", {"--grd", "6x2"}, "", "", "unknown option --grd", {}},
        ArgsCase{"MissingValue", {"--data"}, "", "", "--data needs a value", {}},
        ArgsCase{"EmptyValue", {"--scene", ""}, "", "", "--scene needs a name", {}},
        ArgsCase{"EmptyMode", {"--mode", ""}, "", "", "--mode needs a name", {}},
        ArgsCase{"BadSize", {"--grid", "6x2x"}, "", "", "--grid needs COLSxROWS", {}},
        ArgsCase{"SizeOutOfRange", {"--grid", "0x3"}, "", "", "--grid needs COLSxROWS", {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ToolArgsTest, TheModeIsNamedOrTheLineSaysWhichThereAre) {
  struct Case {
    std::vector<const char*> args;
    const char* mode;   // the mode found, or null
    const char* error;  // part of the usage error
  };
  for (const Case& c :
       {Case{{"tool"}, nullptr, "name the mode: --mode dts"},
        Case{{"tool", "--mode", "DTS"}, nullptr, "no mode \"DTS\" (the modes are dts"},
        Case{{"tool", "--mode", "dts", "7"}, "dts", ""}}) {
    const ToolCommandLine cl = ParseToolArgs(int(c.args.size()), c.args.data(), {}, "data");
    std::string error;
    const LevelMode* mode = ToolMode(cl, error);
    // A null on either side turns into "" before the comparison, because a std::string must not be
    // built from a null pointer.
    EXPECT_EQ(mode ? std::string(mode->Name()) : "", c.mode ? c.mode : "");
    EXPECT_NE(error.find(c.error), std::string::npos) << error;
  }
}

TEST(ToolArgsTest, SeedsAreOneOrARunUpToALimit) {
  struct Case {
    const char* text;
    std::vector<uint32_t> seeds;  // empty: refused
  };
  // A run includes both ends, so "1-4" is four seeds. "1-30" is well formed but would be thirty,
  // over the limit of 20 passed below.
  for (const Case& c : {Case{"7", {7}}, Case{"1-4", {1, 2, 3, 4}}, Case{"4-1", {}}, Case{"1-", {}},
                        Case{"a", {}}, Case{"1-30", {}}}) {
    // The 99 shows that an accepted text replaces what the vector held: "7" must give {7}, not
    // {99, 7}.
    std::vector<uint32_t> seeds{99};
    const bool ok = ParseSeeds(c.text, 20, seeds);
    EXPECT_EQ(ok, !c.seeds.empty()) << c.text;
    if (ok) {
      EXPECT_EQ(seeds, c.seeds) << c.text;
    }
  }
}

}  // namespace
}  // namespace ink
