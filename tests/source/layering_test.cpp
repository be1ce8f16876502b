// The include rules hold in the tree, and the check that keeps them finds what breaks them.
#include "source/layering.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <string>
#include <vector>

#include "tests/support/files.h"

namespace ink::source {
namespace {
namespace fs = std::filesystem;

// Runs the check on the real source tree, so a wrong include anywhere in the shipped layers fails
// here.
TEST(LayeringTest, TheTreeKeepsItsFloors) {
  std::vector<IncludeProblem> problems = LayeringProblems(INKFALL_SOURCE_DIR);
  // Gathers each problem's text first, so one failing run lists them all.
  std::string all;
  for (const IncludeProblem& p : problems) all += p.Text() + "\n";
  EXPECT_TRUE(problems.empty()) << all;
}

class LayeringFixtureTest : public ::testing::Test {
 protected:
  void SetUp() override {}
  void Write(const std::string& path, const std::string& text) { WriteText(root / path, text); }
  // gtest builds a new fixture object for each test, so each gets a folder of its own, removed
  // again with the object.
  ScratchDir root{"layering"};
};

// Each case is a tree of one including file (plus what it may find next to it).
struct Case {
  const char* name;
  const char* file;
  const char* text;
  const char* problem;  // part of the reported line; "" when the include is allowed
};

// Only the including file is written; the headers it names do not exist. That works because rooted
// and climbing includes are judged by path alone, and it is what makes "box2d/box2d.h" count as a
// library header.
TEST_F(LayeringFixtureTest, FindsEachKindOfWrongInclude) {
  const std::vector<Case> cases = {
      {"engine names a game header", "engine/core/a.cpp", "#include \"game/dts/x.h\"\n",
       "engine/ may not include game/"},
      {"a relative climb is seen through", "engine/ui/a.cpp", "#include \"../../game/x.h\"\n",
       "engine/ may not include game/"},
      {"engine names the app", "engine/runner/a.h", "  #  include \"app/main.h\"\n",
       "engine/ may not include app/"},
      {"the game names the app", "game/shell/a.cpp", "#include \"app/main.h\"\n",
       "game/ may not include app/"},
      {"shipped code names a tool", "game/dts/a.cpp", "#include \"tools/x.h\"\n",
       "game/ may not include tools/"},
      {"a floor up", "engine/render/a.cpp", "#include \"engine/platform/device_info.h\"\n",
       "engine/render (floor 2) may not include engine/platform (floor 5)"},
      {"a same-floor neighbour", "engine/physics/a.cpp", "#include \"engine/store/store.h\"\n",
       "engine/physics (floor 1) may not include engine/store (floor 1)"},
      {"a module on no floor", "engine/gizmo/a.cpp", "#include \"engine/core/log.h\"\n",
       "engine/gizmo is on no floor"},
      {"a floor down", "engine/ui/a.cpp", "#include \"engine/render/camera.h\"\n", ""},
      {"its own module", "engine/render/a.cpp", "#include \"engine/render/b.h\"\n", ""},
      {"a listed same-floor use", "engine/audio/a.cpp", "#include \"engine/data/data_set.h\"\n",
       ""},
      {"the game uses the engine", "game/sd/a.cpp", "#include \"engine/ui/button.h\"\n", ""},
      {"a system header", "engine/core/a.cpp", "#include <vector>\n#include \"box2d/box2d.h\"\n",
       ""},
      {"a commented-out include", "engine/core/a.cpp", "// #include \"game/x.h\"\n", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The folder is shared by all cases of this test. Without emptying it, the wrong include of
    // one case would be reported again in the next and break the count of one.
    root.Empty();
    Write(c.file, c.text);
    std::vector<IncludeProblem> problems = LayeringProblems(root.path());
    // For an allowed include the report must be empty. front() is evaluated only when the
    // expectation fails, so it is never called on an empty vector.
    if (*c.problem == '\0') {
      EXPECT_TRUE(problems.empty()) << problems.front().Text();
      continue;
    }
    // An ASSERT, because the lines below read problems[0]. A failure here ends the whole test, so
    // the cases after it do not run.
    ASSERT_EQ(problems.size(), 1u);
    EXPECT_EQ(problems[0].file, c.file);
    EXPECT_EQ(problems[0].line, 1);
    // A partial match, since the text also carries the place and the header. "a floor up" reads
    // "engine/render/a.cpp:1: engine/render (floor 2) may not include engine/platform (floor 5):
    // engine/platform/device_info.h".
    EXPECT_NE(problems[0].Text().find(c.problem), std::string::npos) << problems[0].Text();
  }
}

TEST_F(LayeringFixtureTest, NamesTheLineOfTheWrongInclude) {
  Write("engine/render/particle_system.cpp",
        "#include \"engine/render/particle_system.h\"\n\n#include <vector>\n\n"
        "#include \"engine/core/log.h\"\n#include \"engine/platform/device_info.h\"\n");
  std::vector<IncludeProblem> problems = LayeringProblems(root.path());
  ASSERT_EQ(problems.size(), 1u);
  EXPECT_EQ(problems[0].Text(),
            "engine/render/particle_system.cpp:6: engine/render (floor 2) may not include "
            "engine/platform (floor 5): engine/platform/device_info.h");
}

}  // namespace
}  // namespace ink::source
