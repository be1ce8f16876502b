// The runner drives the real frame loop headless: scene loading from data, scripted input
// through the camera, frame limits and a normal quit.
#include "engine/runner/runner.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "engine/core/log.h"
#include "engine/input/input_system.h"
#include "engine/physics/physics_system.h"
#include "engine/render/camera.h"
#include "engine/runner/window_settings.h"
#include "tests/support/files.h"

namespace ink {

// Where the primary pointer went down and came up, in world units.
class PointerProbe : public Component {
 public:
  std::vector<Vec2> downs, ups;
  int quits = 0;
  // Static, so it can be read without an instance. It also carries over between tests in one
  // process, which is why SetUp sets it back to zero.
  static int quitCount;
  void Update() override {
    Camera* cam = Camera::main();
    // A frame without a main camera records nothing, because a screen position has no world point
    // without one.
    if (!cam) return;
    Vec2 at = cam->ScreenToWorldPoint(Input::mousePosition()).xy();
    if (Input::GetMouseButtonDown(0)) downs.push_back(at);
    if (Input::GetMouseButtonUp(0)) ups.push_back(at);
  }
  void OnApplicationQuit() override { ++quitCount; }
};
int PointerProbe::quitCount = 0;
// The scene text in SetUp asks for this type by name, so renaming the class means changing that
// JSON too.
INK_COMPONENT(PointerProbe) {}

namespace {
namespace fs = std::filesystem;

// Each test gets a small project made of real files, and may overwrite them or change the options
// before it calls Init. The members are public because the case tables below hold lambdas that
// reach them through a RunnerTest reference, which protected access would not allow.
class RunnerTest : public ::testing::Test {
 public:
  void SetUp() override {
    dir.Empty();  // the table tests run SetUp again for each case
    fs::create_directories(dir / "data" / "scenes");
    // Starts from fresh options, so a scene name or input script set by one table case does not
    // leak into the next.
    options = RunOptions{};
    Write("data/project.json", R"({"firstScene": "Probe"})");
    // The camera stands at (2, 1), not at the origin, so a conversion that left out the camera's
    // place would give visibly wrong world points.
    Write("data/scenes/Probe.json", R"({"objects": [
      {"name": "Cam", "tag": "MainCamera", "position": [2, 1, -10],
       "components": [{"type": "Camera", "orthographicSize": 4}]},
      {"name": "Probe", "components": [{"type": "PointerProbe"}]}]})");
    options.headless = true;
    // Both folders lie inside the scratch directory, so the project that is read and the player
    // files that are written belong to this test alone.
    options.dataDir = (dir / "data").string();
    options.userDir = (dir / "user").string();
    PointerProbe::quitCount = 0;
  }
  void Write(const std::string& name, const std::string& text) { WriteText(dir / name, text); }
  ScratchDir dir{"runner"};
  RunOptions options;
};

// The script gives its points in world units, and the probe turns the screen position back into
// world units. The press at (1.5, -0.5) must therefore come back as (1.5, -0.5), within 0.01 for
// rounding.
TEST_F(RunnerTest, ScriptedStrokeArrivesInWorldUnitsThroughTheCamera) {
  Write("stroke.txt", "wait 2\ndown 1.5 -0.5\nwait 3\nmove 3 2\nup\n");
  options.inputScript = (dir / "stroke.txt").string();
  // The two waits take 5 frames, so a limit of 20 leaves room for the press, the move and the
  // release before the run ends.
  options.frames = 20;
  // Must exist before Init, since the scene is loaded there and not in Run.
  LogCapture log;
  Runner runner(options);
  ASSERT_EQ(runner.Init(), "");
  EXPECT_TRUE(log.Contains("Loaded scene \"Probe\""));
  EXPECT_EQ(runner.Run(), 0);
  EXPECT_EQ(runner.frame(), 20);
  // Objects of the scene can still be looked up after Run has returned and the quit callbacks have
  // run.
  auto* probe = runner.runtime().FindObjectOfType<PointerProbe>();
  ASSERT_NE(probe, nullptr);
  // ASSERT rather than EXPECT, because the lines below index element 0 and must not run on an
  // empty vector.
  ASSERT_EQ(probe->downs.size(), 1u);
  ASSERT_EQ(probe->ups.size(), 1u);
  EXPECT_NEAR(probe->downs[0].x, 1.5f, 0.01f);
  EXPECT_NEAR(probe->downs[0].y, -0.5f, 0.01f);
  EXPECT_NEAR(probe->ups[0].x, 3.0f, 0.01f);
  EXPECT_NEAR(probe->ups[0].y, 2.0f, 0.01f);
  EXPECT_EQ(PointerProbe::quitCount, 1) << "a normal quit runs the quit callbacks once";
  // SetUp creates only the data folders, so the user folder is made by the run itself.
  EXPECT_TRUE(fs::exists(dir / "user" / "progress.db"));
}

TEST_F(RunnerTest, VirtualClockAdvancesSixtyFramesASecond) {
  options.frames = 90;
  Runner runner(options);
  ASSERT_EQ(runner.Init(), "");
  runner.Run();
  // 90 frames at 1/60 second each give 1.5 seconds of game time, however long the run really
  // takes.
  EXPECT_NEAR(runner.runtime().time().time, 1.5, 1e-6);
}

// The project's matrix belongs to physics and outlives scenes: the first scene's fresh world
// already has it.
TEST_F(RunnerTest, TheProjectsIgnoredCollisionsReachThePhysicsWorld) {
  // Names layer 8 and ignores its pair with Default, which is layer 0 in the checks below. Ground
  // and Ball name no layer and still collide, while Ghost passes through.
  Write("data/project.json", R"({"firstScene": "Probe", "layers": {"8": "Ghost"},
                                 "ignoreCollisions": [["Ghost", "Default"]]})");
  // Ghost at x = 0 and Ball at x = 3 both start above the ground, which spans x from -10 to 10.
  // With radius 0.5 they stay clear of each other, so only the ground can stop either one.
  Write("data/scenes/Probe.json", R"({"objects": [
    {"name": "Ground", "components": [{"type": "BoxCollider2D", "size": [20, 1]}]},
    {"name": "Ghost", "layer": "Ghost", "position": [0, 2],
     "components": [{"type": "Rigidbody2D"}, {"type": "CircleCollider2D", "radius": 0.5}]},
    {"name": "Ball", "position": [3, 2],
     "components": [{"type": "Rigidbody2D"}, {"type": "CircleCollider2D", "radius": 0.5}]}]})");
  options.frames = 90;
  Runner runner(options);
  ASSERT_EQ(runner.Init(), "");
  runner.Run();
  EXPECT_TRUE(Physics2D::GetIgnoreLayerCollision(8, 0));
  EXPECT_FALSE(Physics2D::GetIgnoreLayerCollision(0, 0));
  EXPECT_LT(runner.runtime().Find("Ghost")->transform().position().y, -1.0f)
      << "falls through the ground";
  // The ground is 1 high and centred on y = 0, so its top is at 0.5. A ball of radius 0.5 lying on
  // it has its centre at 1.0.
  EXPECT_NEAR(runner.runtime().Find("Ball")->transform().position().y, 1.0f, 0.05f)
      << "rests on it";
}

TEST_F(RunnerTest, DataErrorsStopStartUpWithOneLine) {
  struct Case {
    const char* what;
    // Gets the fixture as an argument, so the lambdas need no captures and can change both the
    // files and the options.
    std::function<void(RunnerTest&)> arrange;
    const char* expected;
  };
  std::vector<Case> cases = {
      {"missing scene", [](RunnerTest& t) { t.options.scene = "Nowhere"; },
       "Nowhere.json: cannot open file"},
      {"broken scene",
       [](RunnerTest& t) { t.Write("data/scenes/Probe.json", R"({"objects": [{"name": 3}]})"); },
       "Probe.json: /objects/0/name"},
      {"bad project",
       [](RunnerTest& t) { t.Write("data/project.json", R"({"firstScen": "Probe"})"); },
       "project.json: /firstScen: unknown setting"},
      {"bad script",
       [](RunnerTest& t) {
         t.Write("bad.txt", "wait 1\nsqueeze 3\n");
         t.options.inputScript = (t.dir / "bad.txt").string();
       },
       "bad.txt:2"},
      {"a folder as the script", [](RunnerTest& t) { t.options.inputScript = t.dir.string(); },
       "is a folder, not an input script"},
  };
  for (auto& c : cases) {
    // Restores the good project first. Otherwise the broken file of one case would also stop the
    // cases after it.
    SetUp();
    c.arrange(*this);
    // Lives for one pass of the loop, so a run is over before the next begins. The runtime allows
    // only one instance at a time.
    Runner runner(options);
    std::string err = runner.Init();
    EXPECT_NE(err.find(c.expected), std::string::npos) << c.what << ": " << err;
  }
}

// A screenshot is part of what the run promised: one that cannot be saved, or whose frame the
// run never reaches, stops it with a line and status 1.
TEST_F(RunnerTest, AScreenshotThatIsNotTakenIsAnError) {
  struct Case {
    const char* what;
    std::string file;
    long frame;
    const char* script;  // "" for none
    // Empty means the screenshot succeeds. This one field decides the expected status, the error
    // text and whether the file exists.
    const char* expected;
  };
  const Case cases[] = {
      {"saved", "shot.png", 3, "", ""},
      {"folder missing", "no/such/folder/shot.png", 3, "", "cannot save the screenshot"},
      {"run quits first", "shot.png", 30, "wait 5\nquit\n", "before the screenshot frame 30"},
  };
  for (const Case& c : cases) {
    SetUp();
    options.screenshotFile = (dir / c.file).string();
    options.screenshotFrame = c.frame;
    // The limit of 40 lies beyond frame 30, so in the last case it is the scripted quit after 5
    // frames, not the limit, that ends the run too early.
    options.frames = 40;
    if (*c.script) {
      Write("quit.input", c.script);
      options.inputScript = (dir / "quit.input").string();
    }
    Runner runner(options);
    // Init succeeds even when the target folder is missing; the failure shows only in the status
    // and error of Run.
    ASSERT_EQ(runner.Init(), "") << c.what;
    const int status = runner.Run();
    EXPECT_EQ(status, *c.expected ? 1 : 0) << c.what;
    EXPECT_NE(runner.error().find(c.expected), std::string::npos)
        << c.what << ": " << runner.error();
    EXPECT_EQ(fs::exists(options.screenshotFile), !*c.expected) << c.what;
  }
}

TEST(RunOptionsTest, ParsesTheCommandLineContract) {
  RunOptions o;
  EXPECT_EQ(ParseCommandLine({"--headless", "--scene", "MainMenu", "--seed", "7", "--frames", "120",
                              "--screenshot", "a@b.png@30", "--size", "640x360", "--log", "l.txt"},
                             o),
            "");
  EXPECT_TRUE(o.headless);
  EXPECT_EQ(o.scene, "MainMenu");
  EXPECT_EQ(o.seed, 7u);
  EXPECT_EQ(o.frames, 120);
  EXPECT_EQ(o.screenshotFile, "a@b.png");
  EXPECT_EQ(o.screenshotFrame, 30);
  EXPECT_EQ(o.width, 640);
  EXPECT_EQ(o.logFile, "l.txt");
  struct Bad {
    std::vector<std::string> args;
    const char* expected;
  };
  // The 20-digit numbers do not fit even in 64 bits, so they must be refused and not wrapped. A
  // screenshot at frame 101 of a 100-frame run is refused while parsing, before anything starts.
  for (const Bad& b :
       std::vector<Bad>{{{"--frames", "ten"}, "--frames"},
                        {{"--seed"}, "--seed"},
                        {{"--screenshot", "shot.png"}, "FILE@FRAME"},
                        {{"--size", "10x10"}, "--size"},
                        {{"--frames", "99999999999999999999"}, "from 0 to"},
                        {{"--frames", "-1"}, "from 0 to"},
                        {{"--seed", "99999999999999999999"}, "--seed"},
                        {{"--screenshot", "a.png@0"}, "frame from 1"},
                        {{"--screenshot", "a.png@99999999999"}, "frame from 1"},
                        {{"--frames", "100", "--screenshot", "a.png@101"}, "frame 101 never comes"},
                        {{"--fast"}, "unknown option \"--fast\""}}) {
    RunOptions bad;
    EXPECT_NE(ParseCommandLine(b.args, bad).find(b.expected), std::string::npos) << b.args[0];
  }
}

// The window file of the user folder: what a player left, read strictly, written whole.
TEST(WindowSettingsTest, TheFileKeepsTheWindowAndABadValueKeepsItsDefault) {
  const ScratchDir dir("window");
  const std::string file = (dir / "window.json").string();
  fs::remove(file);
  // Starts with text in it, so the check below proves that a load without trouble clears the old
  // message.
  std::string error = "x";
  EXPECT_EQ(LoadWindowSettings(file, &error), WindowSettings{}) << "no file: the defaults";
  EXPECT_EQ(error, "");
  const WindowSettings left{1024, 700, true};
  ASSERT_TRUE(SaveWindowSettings(file, left));
  EXPECT_EQ(LoadWindowSettings(file, &error), left);
  EXPECT_EQ(error, "");
  EXPECT_FALSE(fs::exists(file + ".new")) << "written whole, then renamed";

  struct Case {
    const char* text;
    WindowSettings expected;
    const char* error;
  };
  // A refused value costs only its own key: width 10 falls back to 1280 while height 700 is kept.
  // An unknown key is reported, yet the height beside it still counts. Text that is no JSON object
  // gives all the defaults.
  for (const Case& c : std::vector<Case>{
           {R"({"width": 10, "height": 700})", {1280, 700, false}, "/width: expected a whole"},
           {R"({"width": 900.5})", {}, "/width: expected a whole"},
           {R"({"fullscreen": "yes"})", {}, "/fullscreen: expected true or false"},
           {R"({"zoom": 2, "height": 800})", {1280, 800, false}, "/zoom: unknown setting"},
           {"[1, 2]", {}, "not a JSON object"},
           {"{", {}, "not a JSON object"},
       }) {
    SCOPED_TRACE(c.text);
    // The temporary stream closes at the end of this statement, so the text is on disk before the
    // load below reads it.
    std::ofstream(file) << c.text;
    WindowSettings got = LoadWindowSettings(file, &error);
    EXPECT_EQ(got, c.expected);
    EXPECT_NE(error.find(file), std::string::npos) << error;
    EXPECT_NE(error.find(c.error), std::string::npos) << error;
  }
}

}  // namespace
}  // namespace ink
