// The level tools' shared command line: defaults, the shared options, each tool's own, and the
// usage errors a designer sees.
#include "game/dts/level_tools/tool_args.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace ink {
namespace {

struct ArgsCase {
  const char* name;
  std::vector<const char*> args;  // after the program name
  std::string dataDir, sceneName, error;
  std::vector<std::string> words;
  bool help = false, first = false;
  int cols = 5, rows = 3;
};

class ToolArgsTest : public ::testing::TestWithParam<ArgsCase> {};

TEST_P(ToolArgsTest, ReadsTheLineAsATool) {
  const ArgsCase& c = GetParam();
  std::vector<const char*> argv{"tool"};
  argv.insert(argv.end(), c.args.begin(), c.args.end());
  bool first = false;
  int cols = 5, rows = 3;
  const std::vector<ToolOption> own{
      {"--first", false,
       [&](const std::string&) {
         first = true;
         return std::string();
       }},
      {"--grid", true, [&](const std::string& v) {
         return std::string(ParseSize(v, 1, 100, cols, rows) ? "" : "--grid needs COLSxROWS");
       }}};
  const ToolCommandLine cl = ParseToolArgs(int(argv.size()), argv.data(), own, "data", "Gameplay");
  EXPECT_EQ(cl.error, c.error);
  EXPECT_EQ(cl.help, c.help);
  if (!c.error.empty() || c.help) return;
  EXPECT_EQ(cl.dataDir, c.dataDir);
  EXPECT_EQ(cl.sceneName, c.sceneName);
  EXPECT_EQ(cl.words, c.words);
  EXPECT_EQ(first, c.first);
  EXPECT_EQ(cols, c.cols);
  EXPECT_EQ(rows, c.rows);
}

INSTANTIATE_TEST_SUITE_P(
    Lines, ToolArgsTest,
    ::testing::Values(
        ArgsCase{"Defaults", {}, "data", "Gameplay", "", {}},
        ArgsCase{"SharedAndOwnOptionsAmongWords",
                 {"7", "--data", "/d", "--first", "P3", "--scene", "Other", "--grid", "6x2"},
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
        ArgsCase{"BadSize", {"--grid", "6x2x"}, "", "", "--grid needs COLSxROWS", {}},
        ArgsCase{"SizeOutOfRange", {"--grid", "0x3"}, "", "", "--grid needs COLSxROWS", {}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace ink
