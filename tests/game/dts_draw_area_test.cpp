// The drawing area as a player meets it in the shipped mode-1 scene: outlined while a stroke can
// be drawn, the pen pointer over it, a cue for a press outside it, the outline flashing with a
// note when a stroke is ended by leaving it, and all of it gone once the line is drawn.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "engine/core/log.h"
#include "engine/core/object.h"
#include "engine/core/runtime.h"
#include "engine/input/input_system.h"
#include "engine/physics/collider_2d.h"
#include "engine/platform/cursor.h"
#include "engine/render/camera.h"
#include "engine/runner/runner.h"
#include "engine/ui/text.h"
#include "game/dts/draw_area_cue_dts.h"
#include "game/dts/game_manager_dts.h"
#include "game/dts/level_handler_dts.h"
#include "game/dts/line_new_dts.h"
#include "tests/support/files.h"

namespace ink {
namespace {

namespace fs = std::filesystem;

class DrawAreaTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetLogToStderr(false);
    options.headless = true;
    options.dataDir = INKFALL_TEST_DATA_DIR;
    options.userDir = (dir / "user").string();
    options.scene = "GameplayDTS";
    runner = std::make_unique<Runner>(options);
    ASSERT_EQ(runner->Init(), "");
    ASSERT_TRUE(runner->StepUntil(
        [] { return GameManagerDTS::instance && GameManagerDTS::instance->levelStarted; }, 60));
    Frames(2);
    cue = Runtime::Get().FindObjectOfType<DrawAreaCueDTS>();
    ASSERT_NE(cue, nullptr);
    area = LevelHandlerDTS::instance->drawArea.get();
    ASSERT_NE(area, nullptr);
  }
  void TearDown() override {
    runner.reset();
    SetLogToStderr(true);
  }
  void Frames(int n) {
    for (int i = 0; i < n; ++i) runner->Step();
  }
  // Screen pixels (bottom-left origin) of a world point.
  Vec2 Screen(Vec2 world) { return Camera::main()->WorldToScreenPoint({world, 0}).xy(); }
  // World points inside and outside the level's area.
  Vec2 AreaCentre() { return area->transform().position().xy(); }
  Vec2 BelowArea() {
    auto* box = area->GetComponent<BoxCollider2D>();
    return AreaCentre() - Vec2{0, box->size.y * 0.5f + 1.0f};
  }
  void Push(const InputEvent& e) { InputSystem::Get()->state().Push(e); }
  bool NoteShows(const std::string& text) {
    Text* note = cue->note.get();
    return note && note->object().activeInHierarchy() && note->text == text;
  }

  ScratchDir dir{"drawarea"};
  RunOptions options;
  std::unique_ptr<Runner> runner;
  DrawAreaCueDTS* cue = nullptr;
  Object* area = nullptr;
};

TEST_F(DrawAreaTest, OutlinedWithThePenOverItAndACueForAPressOutside) {
  EXPECT_TRUE(cue->outlineShown());
  Push(InputEvent::MouseMove(Screen(AreaCentre())));
  Frames(1);
  EXPECT_EQ(Cursor::current(),
            std::string(INKFALL_TEST_DATA_DIR) + "/" + DrawAreaCueDTS::kPenCursor);
  Push(InputEvent::MouseMove(Screen(BelowArea())));
  Frames(1);
  EXPECT_EQ(Cursor::current(), "") << "the arrow outside the area";

  Push(InputEvent::MouseDown(Screen(BelowArea())));
  Frames(1);
  Push(InputEvent::MouseUp(Screen(BelowArea())));
  Frames(1);
  EXPECT_EQ(cue->lastCue(), "outside");
  EXPECT_TRUE(NoteShows(cue->outsideNote));
  EXPECT_EQ(Runtime::Get().FindObjectsOfType<LineNewDTS>().size(), 0u) << "nothing drawn there";
  Frames(int(cue->noteSeconds * 60) + 2);
  EXPECT_FALSE(cue->note->object().activeInHierarchy()) << "the note goes by itself";
}

TEST_F(DrawAreaTest, LeavingTheAreaEndsTheStrokeAndSaysWhyThenTheCuesGo) {
  Vec2 start = AreaCentre() - Vec2{2, 0};
  Push(InputEvent::MouseDown(Screen(start)));
  Frames(1);
  for (int i = 1; i <= 10; ++i) {
    Push(InputEvent::MouseMove(Screen(start + Vec2{0.3f * float(i), 0})));
    Frames(1);
  }
  ASSERT_GE(LineNewDTS::instance->pointsCount, 2);
  EXPECT_EQ(cue->lastCue(), "");
  // Down and out of the area with the button still held: the stroke ends at the edge.
  Push(InputEvent::MouseMove(Screen(BelowArea())));
  Frames(1);
  EXPECT_EQ(cue->lastCue(), "left");
  EXPECT_TRUE(NoteShows(cue->leftNote));
  int points = LineNewDTS::instance->pointsCount;
  Push(InputEvent::MouseMove(Screen(AreaCentre())));
  Frames(1);
  EXPECT_EQ(LineNewDTS::instance->pointsCount, points) << "back inside adds nothing";
  Push(InputEvent::MouseUp(Screen(AreaCentre())));
  Frames(60);
  ASSERT_TRUE(GameManagerDTS::instance->hasDrawn);
  EXPECT_FALSE(cue->outlineShown()) << "no outline once the line is drawn";
  EXPECT_EQ(Cursor::current(), "");
}

}  // namespace
}  // namespace ink
