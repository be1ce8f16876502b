// The demo scene through the real runner, headless with the software renderer: what is on
// screen at known places, and a button clicked by its path the way a bot or a test clicks.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "engine/audio/audio_source.h"
#include "engine/render/backend/render_backend.h"
#include "engine/render/particle_system.h"
#include "engine/runner/runner.h"
#include "engine/ui/image.h"
#include "engine/ui/joystick.h"
#include "engine/ui/text.h"
#include "tests/support/files.h"

namespace ink {
namespace {
namespace fs = std::filesystem;

class DemoSceneTest : public ::testing::Test {
 protected:
  void SetUp() override {
    options.headless = true;
    options.scene = "Demo";
    options.dataDir = INKFALL_TEST_DATA_DIR;
    options.userDir = (dir / "user").string();
  }
  ScratchDir dir{"demo"};
  RunOptions options;
};

bool Near(RgbaImage::Rgba p, int r, int g, int b, int tolerance = 24) {
  return std::abs(p.r - r) <= tolerance && std::abs(p.g - g) <= tolerance &&
         std::abs(p.b - b) <= tolerance;
}

TEST_F(DemoSceneTest, DrawsWorldAndInterfaceWhereTheSceneSaysSo) {
  options.screenshotFile = (dir / "demo.png").string();
  options.screenshotFrame = 30;
  options.frames = 30;
  {  // one runtime at a time: this run ends before the second one starts
    Runner runner(options);
    ASSERT_EQ(runner.Init(), "");
    ASSERT_EQ(runner.Run(), 0);
    ASSERT_TRUE(fs::exists(dir / "demo.png"));
  }

  // Re-render one more frame and read it back (the screenshot's own pixels).
  RgbaImage img;
  Runner again(options);
  ASSERT_EQ(again.Init(), "");
  for (int i = 0; i < 29; ++i) again.Step();
  // Read inside the render of the next frame: the backend holds it until EndFrame.
  again.runtime().Frame(Runner::kHeadlessFrame);
  ASSERT_TRUE(again.backend()->ReadPixels(img));
  ASSERT_EQ(img.width, 1280);
  struct Probe {
    const char* what;
    int x, y;  // pixels from the top-left
    int r, g, b;
  };
  for (const Probe& p : std::vector<Probe>{
           {"sky", 1200, 420, 0xbf, 0xe6, 0xff},
           {"ground", 100, 690, 0x7b, 0xd3, 0x89},
           {"panel", 400, 270, 0xf5, 0xfb, 0xff},
           {"progress fill, inside the 60%", 450, 175, 0x7b, 0xd3, 0x89},
           {"progress past the fill shows the panel", 700, 175, 0xf5, 0xfb, 0xff},
           {"line's red start", 282, 285, 0xff, 0x4d, 0x6d},
       }) {
    EXPECT_TRUE(Near(img.At(p.x, p.y), p.r, p.g, p.b))
        << p.what << " at " << p.x << "," << p.y << " is " << int(img.At(p.x, p.y).r) << ","
        << int(img.At(p.x, p.y).g) << "," << int(img.At(p.x, p.y).b);
  }
}

TEST_F(DemoSceneTest, ClickingTheButtonByPathRunsEveryBoundCall) {
  std::ofstream(dir / "click.txt") << "wait 5\nclick Canvas/Celebrate\nwait 3\n";
  options.inputScript = (dir / "click.txt").string();
  options.frames = 12;
  Runner runner(options);
  ASSERT_EQ(runner.Init(), "");
  Runtime& rt = runner.runtime();
  auto* confetti = rt.Find("Confetti")->GetComponent<ParticleSystem>();
  auto* status = rt.Find("Canvas/Panel/Status")->GetComponent<Text>();
  auto* progress = rt.Find("Canvas/Panel/Progress")->GetComponent<Image>();
  auto* chime = rt.Find("Chime")->GetComponent<AudioSource>();
  EXPECT_FALSE(confetti->isPlaying());
  EXPECT_EQ(status->text, "Tap the button");
  runner.Run();
  EXPECT_TRUE(confetti->isPlaying());
  EXPECT_EQ(status->text, "Hooray!");
  EXPECT_FLOAT_EQ(progress->fillAmount(), 1.0f);
  EXPECT_TRUE(chime->isPlaying());
}

TEST_F(DemoSceneTest, TheJoystickPlacedByTheSceneFollowsAScriptedDrag) {
  // The stick's centre is at (1133, 147) px on the 1280 x 720 screen, its radius 107 px.
  std::ofstream(dir / "stick.txt") << "wait 2\ndown screen 1133 147\nwait 1\n"
                                      "move screen 1133 500\nwait 1\nkeydown left\n";
  options.inputScript = (dir / "stick.txt").string();
  options.frames = 4;
  Runner runner(options);
  ASSERT_EQ(runner.Init(), "");
  auto* stick = runner.runtime().Find("Canvas/Joystick")->GetComponent<Joystick>();
  ASSERT_NE(stick, nullptr);
  runner.Run();
  EXPECT_NEAR(stick->Vertical(), 1, 1e-3f) << "pulled straight up, past the rim";
  EXPECT_NEAR(stick->Horizontal(), 0, 1e-3f) << "the pointer wins over the key while it holds";
}

}  // namespace
}  // namespace ink
