// The input recorder: what it writes reads back as a script whose player pushes the very same
// events on the very same frames, for every kind of event a player can make.
#include "engine/input/input_recorder.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "engine/input/input_script.h"
#include "engine/input/input_state.h"

namespace ink {
namespace {

using Frames = std::vector<std::vector<InputEvent>>;

// A type added to InputEvent needs no change here, but a new field does: without it in this
// comparison, a recorder that drops the field would still pass. A NaN never equals itself, so the
// sessions compared here must hold ordinary numbers.
bool Same(const InputEvent& a, const InputEvent& b) {
  // Positions and values bit for bit: a replay must not drift by a rounding.
  return a.type == b.type && a.position.x == b.position.x && a.position.y == b.position.y &&
         a.button == b.button && a.finger == b.finger && a.name == b.name && a.value == b.value;
}

std::string Describe(const InputEvent& e) {
  std::ostringstream s;
  // Nine significant digits tell any two floats apart. With the stream's default of six, a
  // mismatch in the last digits would print as two equal numbers.
  s.precision(9);
  s << int(e.type) << " (" << e.position.x << ", " << e.position.y << ") b" << e.button << " f"
    << e.finger << " " << e.name << " " << e.value;
  return s.str();
}

// What a script's player pushes, frame by frame, for `frames` frames.
Frames Play(const InputScript& script, size_t frames) {
  // The player gets no world-to-screen function, so the script has to give its positions in screen
  // pixels.
  InputScriptPlayer player(script, nullptr);
  InputState state;
  Frames out;
  for (size_t f = 0; f < frames; ++f) {
    player.Advance(1.0 / 60, state);
    // The queue is copied after Advance and before BeginFrame, because BeginFrame consumes it.
    // Swapping the two would record empty frames.
    out.push_back(state.Queued());
    state.BeginFrame();
  }
  return out;
}

TEST(InputRecorderTest, EveryKindOfEventComesBackOnItsFrameExactly) {
  // Frames left empty matter as much as the filled ones: they have to come back as waits of the
  // right length, or later events land on the wrong frame.
  Frames session(40);
  session[0] = {InputEvent::MouseMove({12.5f, 700.25f})};
  // These fractions need more digits than a stream prints by default, so a recorder writing with
  // default precision would fail here.
  session[3] = {InputEvent::MouseDown({640.123456f, 359.987654f}),
                InputEvent::GamepadAxis("leftx", -0.734567f)};
  session[4] = {InputEvent::MouseMove({641.1f, 360.3f}), InputEvent::MouseMove({642.7f, 361.9f})};
  session[9] = {InputEvent::MouseUp({642.7f, 361.9f}), InputEvent::MouseDown({10, 10}, 2)};
  // One frame mixes a mouse release with two new fingers, one of them with a negative number, so
  // both the order within a frame and the sign must survive the text.
  session[10] = {InputEvent::MouseUp({11, 12}, 2), InputEvent::TouchBegan(7, {300.5f, 200.25f}),
                 InputEvent::TouchBegan(-3, {10, 20})};
  session[11] = {InputEvent::TouchMoved(7, {301.75f, 199.5f})};
  session[12] = {InputEvent::TouchEnded(7, {302, 198}), InputEvent::TouchEnded(-3, {10, 20})};
  session[20] = {InputEvent::KeyDown("left shift"), InputEvent::KeyDown("a"),
                 InputEvent::GamepadDown("dpup"), InputEvent::GamepadAxis("righttrigger", 0.1f)};
  session[21] = {InputEvent::KeyUp("a"), InputEvent::GamepadUp("dpup"),
                 InputEvent::Click("Canvas/Win Panel/Card/NextButton")};
  session[30] = {InputEvent::ReleaseAll()};

  std::ostringstream text;
  InputRecorder recorder(text, 1280, 720);
  for (const auto& events : session) recorder.Frame(events, 1280, 720);
  recorder.Finish();
  // Empty frames are counted too, so 40 calls give 40, although far fewer frames hold events.
  EXPECT_EQ(recorder.frames(), long(session.size()));

  InputScriptResult script = ParseInputScript(text.str(), "record.txt");
  ASSERT_TRUE(script.ok()) << script.error << "\n" << text.str();
  // Five frames past the end are played as well, and they must stay empty.
  const Frames replayed = Play(*script.script, session.size() + 5);
  for (size_t f = 0; f < replayed.size(); ++f) {
    SCOPED_TRACE("frame " + std::to_string(f));
    const std::vector<InputEvent> none;
    const std::vector<InputEvent>& want = f < session.size() ? session[f] : none;
    // This has to stop the test on a mismatch, since the loop below indexes both lists by the size
    // of the wanted one.
    ASSERT_EQ(replayed[f].size(), want.size()) << text.str();
    for (size_t i = 0; i < want.size(); ++i)
      EXPECT_TRUE(Same(replayed[f][i], want[i]))
          << Describe(replayed[f][i]) << " vs " << Describe(want[i]);
  }
  // It ends where the session ended: the quit comes on the last recorded frame.
  InputScriptPlayer player(*script.script, nullptr);
  InputState state;
  // The first 39 calls must not ask to quit and the 40th must. The last event is on frame 30, so
  // the nine empty frames after it have to be in the script too.
  for (size_t f = 0; f + 1 < session.size(); ++f) {
    player.Advance(1.0 / 60, state);
    EXPECT_FALSE(player.QuitRequested()) << f;
  }
  player.Advance(1.0 / 60, state);
  EXPECT_TRUE(player.QuitRequested());
}

TEST(InputRecorderTest, TheHeaderNamesTheWindowAndAResizeIsNoted) {
  std::ostringstream text;
  InputRecorder recorder(text, 960, 720);
  recorder.Frame({}, 960, 720);
  recorder.Frame({InputEvent::MouseDown({5, 5})}, 960, 720);
  recorder.Frame({}, 720, 1280);
  recorder.Finish();
  recorder.Frame({InputEvent::KeyDown("a")}, 720, 1280);  // after the end: nothing more
  const std::string t = text.str();
  // Searching backwards from position 0 can match only at the very start of the text.
  EXPECT_EQ(t.rfind("# recorded by inkfall --record", 0), 0u) << t;
  EXPECT_NE(t.find("--size 960x720"), std::string::npos) << t;
  // Frame 0 is empty, hence the first wait; the press falls on frame 1. The second wait leads to
  // frame 2, where the size changes from 960x720 and is noted as a comment, and Finish adds the
  // quit.
  EXPECT_NE(t.find("wait 1\ndown screen  5 5\nwait 1\n# the window is 720x1280 from here\nquit\n"),
            std::string::npos)
      << t;
  EXPECT_EQ(t.find("keydown"), std::string::npos) << t;
}

}  // namespace
}  // namespace ink
