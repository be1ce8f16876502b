// The real binary, started the way tools and CI start it.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace {
namespace fs = std::filesystem;

struct Result {
  int status = -1;
  std::string output;
};

// `env` is an env(1) prefix for the game's environment, e.g. "env -u DISPLAY".
Result RunGame(const std::string& args, const std::string& env = "") {
  std::string cmd = env + " " + std::string(INKFALL_BINARY_DIR) + "/inkfall " + args + " 2>&1";
  Result r;
  FILE* p = popen(cmd.c_str(), "r");
  if (!p) return r;
  char buf[4096];
  while (size_t n = fread(buf, 1, sizeof buf, p)) r.output.append(buf, n);
  int st = pclose(p);
  r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
  return r;
}

std::string ReadFile(const fs::path& p) {
  std::ifstream in(p);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

class CliTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = fs::temp_directory_path() /
          ("inkfall-cli-" + std::to_string(::getpid()) + "-" +
           ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir);
    fs::create_directories(dir);
  }
  void TearDown() override { fs::remove_all(dir); }
  fs::path dir;
};

TEST_F(CliTest, HeadlessRunLogsTheSceneAndQuitsNormally) {
  Result r = RunGame("--headless --scene Sandbox --frames 30 --user-dir " + (dir / "u").string() +
                     " --log " + (dir / "log.txt").string());
  EXPECT_EQ(r.status, 0) << r.output;
  EXPECT_NE(ReadFile(dir / "log.txt").find("Loaded scene \"Sandbox\""), std::string::npos);
  EXPECT_TRUE(fs::exists(dir / "u" / "progress.db"));
}

// The terminal is the player's: warnings and errors only, every line with --verbose. The log
// file keeps every line, each with its frame number and game time.
TEST_F(CliTest, TheTerminalShowsWarningsUnlessVerboseAndTheLogFileStampsEveryLine) {
  // A broken links file is an error line; the scene load an ordinary one.
  fs::copy(INKFALL_TEST_DATA_DIR, dir / "data", fs::copy_options::recursive);
  std::ofstream(dir / "data" / "links.json") << R"({"privacy": 1})";
  std::ofstream(dir / "open.input") << "wait 170\nclick Canvas/Privacy\nquit\n";
  std::string common = "--headless --data " + (dir / "data").string() + " --user-dir " +
                       (dir / "u").string() + " --input " + (dir / "open.input").string() +
                       " --frames 400";
  Result quiet = RunGame(common + " --log " + (dir / "log.txt").string());
  Result verbose = RunGame(common + " --verbose");
  ASSERT_EQ(quiet.status, 0) << quiet.output;
  ASSERT_EQ(verbose.status, 0) << verbose.output;
  EXPECT_EQ(quiet.output.find("Loaded scene"), std::string::npos) << quiet.output;
  EXPECT_NE(quiet.output.find("[error] "), std::string::npos) << quiet.output;
  EXPECT_NE(verbose.output.find("Loaded scene \"MainMenu\""), std::string::npos);
  EXPECT_NE(verbose.output.find("[error] "), std::string::npos);

  std::string log = ReadFile(dir / "log.txt");
  EXPECT_NE(log.find("[frame 0, 0.000 s] Loaded scene \"Splash\""), std::string::npos) << log;
  // The menu loads at the end of the frame whose game time reached the splash's 2.5 s.
  EXPECT_NE(log.find("[frame 151, 2.500 s] Loaded scene \"MainMenu\""), std::string::npos) << log;
  std::istringstream lines(log);
  for (std::string line; std::getline(lines, line);)
    EXPECT_EQ(line.rfind("[frame ", 0), 0u) << line;
}

TEST_F(CliTest, ErrorsExitNonZeroWithOneClearLine) {
  Result missing = RunGame("--headless --scene NoSuchScene --frames 1 --user-dir " + dir.string());
  EXPECT_EQ(missing.status, 1);
  EXPECT_NE(missing.output.find("NoSuchScene.json: cannot open file"), std::string::npos)
      << missing.output;
  Result usage = RunGame("--frames many");
  EXPECT_EQ(usage.status, 2);
  EXPECT_NE(usage.output.find("--frames needs a count of frames"), std::string::npos);
  Result huge = RunGame("--frames 99999999999999999999");
  EXPECT_EQ(huge.status, 2);
  EXPECT_NE(huge.output.find("from 0 to 2147483647"), std::string::npos) << huge.output;

  // A number no reader can hold, in the project file and in the first scene: the same one
  // line naming the file and the place, never an abort.
  struct Case {
    const char* file;
    const char* from;
    const char* to;
    const char* expected;
  };
  const Case cases[] = {
      {"project.json", "\"fixedDeltaTime\": 0.016666667", "\"fixedDeltaTime\": 1e999",
       "project.json: /fixedDeltaTime: number out of range"},
      {"scenes/Splash.json", "\"position\": [", "\"position\": [1e999, ",
       "Splash.json: /objects/0/position/0: number out of range"},
  };
  for (const Case& c : cases) {
    fs::remove_all(dir / "data");
    fs::copy(INKFALL_TEST_DATA_DIR, dir / "data", fs::copy_options::recursive);
    std::string text = ReadFile(dir / "data" / c.file);
    const size_t at = text.find(c.from);
    ASSERT_NE(at, std::string::npos) << c.file;
    text.replace(at, std::string(c.from).size(), c.to);
    std::ofstream(dir / "data" / c.file) << text;
    Result r = RunGame("--headless --frames 5 --data " + (dir / "data").string() + " --user-dir " +
                       (dir / "u").string());
    EXPECT_EQ(r.status, 1) << c.file << ": " << r.output;
    EXPECT_NE(r.output.find(c.expected), std::string::npos) << r.output;
  }
}

// A windowed run with no display to show it must not run on unseen: one line, status 1.
TEST_F(CliTest, AWindowWithoutADisplayIsOneClearErrorLine) {
  const char* environments[] = {
      "env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER",  // no desktop session
      "env SDL_VIDEODRIVER=offscreen",                         // SDL's invisible fallbacks
      "env SDL_VIDEODRIVER=dummy",
  };
  for (const char* env : environments) {
    Result r = RunGame("--frames 5 --user-dir " + (dir / "u").string(), env);
    EXPECT_EQ(r.status, 1) << env;
    EXPECT_EQ(r.output, "inkfall: no display: run with --headless, or under a desktop session\n")
        << env;
  }
}

}  // namespace
