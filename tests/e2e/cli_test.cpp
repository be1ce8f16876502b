// The real binary, started the way tools and CI start it.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "engine/store/store.h"
#include "tests/e2e/menu_script.h"
#include "tests/support/files.h"

namespace {
namespace fs = std::filesystem;
using ink::ReadText;
using ink::ScratchDir;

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

class CliTest : public ::testing::Test {
 protected:
  void SetUp() override {}
  ScratchDir dir{"cli"};
};

TEST_F(CliTest, HeadlessRunLogsTheSceneAndQuitsNormally) {
  Result r = RunGame("--headless --scene Sandbox --frames 30 --user-dir " + (dir / "u").string() +
                     " --log " + (dir / "log.txt").string());
  EXPECT_EQ(r.status, 0) << r.output;
  EXPECT_NE(ReadText(dir / "log.txt").find("Loaded scene \"Sandbox\""), std::string::npos);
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

  std::string log = ReadText(dir / "log.txt");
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
    std::string text = ReadText(dir / "data" / c.file);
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

// The window comes back as the player left it: its size, and fullscreen after F11. --size
// wins for one run and becomes what is remembered.
TEST_F(CliTest, TheWindowsSizeAndFullscreenAreKeptBetweenLaunches) {
  if (!std::getenv("DISPLAY")) GTEST_SKIP() << "needs a display (the test command starts Xvfb)";
  const std::string user = " --user-dir " + (dir / "u").string();
  Result first = RunGame("--scene Sandbox --frames 5 --size 900x600 --verbose" + user);
  ASSERT_EQ(first.status, 0) << first.output;
  std::string saved = ReadText(dir / "u" / "window.json");
  EXPECT_NE(saved.find("\"width\": 900"), std::string::npos) << saved;
  EXPECT_NE(saved.find("\"fullscreen\": false"), std::string::npos) << saved;

  Result second = RunGame("--scene Sandbox --frames 5 --verbose" + user);
  ASSERT_EQ(second.status, 0) << second.output;
  EXPECT_NE(second.output.find("render: window 900x600"), std::string::npos) << second.output;

  std::ofstream(dir / "f11.input") << "wait 2\nkey f11\nwait 5\nquit\n";
  Result third =
      RunGame("--scene Sandbox --frames 30 --input " + (dir / "f11.input").string() + user);
  ASSERT_EQ(third.status, 0) << third.output;
  saved = ReadText(dir / "u" / "window.json");
  EXPECT_NE(saved.find("\"fullscreen\": true"), std::string::npos) << saved;
  EXPECT_NE(saved.find("\"width\": 900"), std::string::npos) << "the windowed size is kept";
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

// ---------------------------------------------------------------- --record

// From the splash through the menu into level 1, its solution, a pause and back, the next
// level: pointer, clicks, keys and the gamepad all play their part.
void WriteSession(const fs::path& dir) {
  const std::string solution = ink::LevelOneSolution();
  std::ofstream(dir / "session.input") << ink::kIntoModeOne
                                       << "wait 2.5s\n"
                                          "axis leftx 0.5\n"
                                          "key escape\n"
                                          "wait 10\n"
                                          "key escape\n"
                                       << solution
                                       << "\nclick Canvas/WinPanel/Card/NextButton\n"
                                          "axis leftx 0\n"
                                          "wait 3s\n"
                                          "quit\n";
}

// The game's own account of a run, frame by frame: scenes loaded, every line point's rumble,
// the quit. (Lines about memory and files differ from run to run and are left out.)
std::string Story(const fs::path& log) {
  std::istringstream in(ReadText(log));
  std::string out;
  for (std::string line; std::getline(in, line);)
    if (line.find("Loaded scene") != std::string::npos ||
        line.find("Haptics") != std::string::npos || line.find("quitting") != std::string::npos)
      out += line + "\n";
  return out;
}

TEST_F(CliTest, ARecordedSessionReplaysToTheSameEnd) {
  WriteSession(dir.path());
  auto run = [&](const std::string& name, const fs::path& input, const fs::path& record) {
    return RunGame("--headless --frames 2000 --user-dir " + (dir / name).string() + " --input " +
                   input.string() + " --record " + record.string() + " --log " +
                   (dir / (name + ".log")).string())
        .status;
  };
  ASSERT_EQ(run("first", dir / "session.input", dir / "record.input"), 0);
  const std::string record = ReadText(dir / "record.input");
  ASSERT_NE(record.find("down screen "), std::string::npos) << record;
  EXPECT_NE(record.find("click Canvas/WinPanel/Card/NextButton"), std::string::npos);
  EXPECT_NE(record.find("keydown escape"), std::string::npos);
  EXPECT_NE(record.find("axis leftx 0.5"), std::string::npos);
  EXPECT_TRUE(record.ends_with("quit\n"));

  // The record played back, and recorded again: the same input, frame for frame, and the same
  // game on the way and at its end.
  ASSERT_EQ(run("second", dir / "record.input", dir / "again.input"), 0);
  EXPECT_EQ(ReadText(dir / "again.input"), record);
  const std::string story = Story(dir / "first.log");
  EXPECT_NE(story.find("Loaded scene \"GameplayDTS\""), std::string::npos) << story;
  EXPECT_NE(story.find("Haptics"), std::string::npos) << story;
  EXPECT_EQ(Story(dir / "second.log"), story);
  for (const char* name : {"first", "second"}) {
    SCOPED_TRACE(name);
    auto store = ink::Store::Open((dir / name / "progress.db").string());
    EXPECT_EQ(store->GetInt("currentLevelNumberDTS", 1), 2);
    EXPECT_EQ(store->GetInt("totalCoinsDTS", 0), 50);
  }
}

TEST_F(CliTest, AWindowedSessionIsRecordedToo) {
  if (!std::getenv("DISPLAY")) GTEST_SKIP() << "needs a display (the test command starts Xvfb)";
  std::ofstream(dir / "short.input") << "wait 30\ntap screen 640 360\nkey space\nwait 10\nquit\n";
  Result r =
      RunGame("--user-dir " + (dir / "u").string() + " --input " + (dir / "short.input").string() +
              " --record " + (dir / "window.input").string() + " --frames 600");
  ASSERT_EQ(r.status, 0) << r.output;
  // The X server may report the pointer where the tap already put it, on the frame of the
  // press or of the release: recorded faithfully, but no step of the tap.
  std::string record = ReadText(dir / "window.input");
  const std::string still = "move screen  640 360\n";
  for (size_t at; (at = record.find(still)) != std::string::npos;) record.erase(at, still.size());
  EXPECT_NE(record.find("down screen  640 360\nwait 1\nup screen  640 360\nwait 1\nkeydown space\n"
                        "wait 1\nkeyup space\n"),
            std::string::npos)
      << record;
  EXPECT_TRUE(record.ends_with("quit\n")) << record;
}

TEST_F(CliTest, AFileThatCannotBeWrittenIsAClearErrorAtStart) {
  const fs::path nowhere = dir / "no" / "such" / "folder" / "record.input";
  Result r = RunGame("--headless --frames 5 --user-dir " + (dir / "u").string() + " --record " +
                     nowhere.string());
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.output.find("record.input: cannot write the input record"), std::string::npos)
      << r.output;
  EXPECT_FALSE(fs::exists(nowhere));
}

}  // namespace
