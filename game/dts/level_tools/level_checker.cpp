/*
 * Plays a level's input scripts in a headless game and judges each level by three attempts: the
 * stored solution, doing nothing, and a stroke that should miss. CheckLevels opens one
 * LevelSession and hands it to CheckLevel for each chosen level; each attempt goes through
 * LoadLevel, which builds a new runner, loads the scene and runs one frame. The scene objects are
 * then reached through static instances and the process-wide runtime, so the helpers that look for
 * mechanisms and layouts describe whichever level was placed last. Init must succeed before
 * anything is played, and a Layout must be taken after a placement and before the next one.
 */
#include "game/dts/level_tools/level_checker.h"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <limits>
#include <set>

#include "engine/core/format.h"
#include "engine/core/object.h"
#include "engine/core/runtime.h"
#include "engine/data/data_set.h"
#include "engine/input/input_system.h"
#include "engine/interact/touch_binding.h"
#include "engine/physics/collider_2d.h"
#include "engine/platform/ads_sdk.h"
#include "engine/render/camera.h"
#include "engine/runner/runner.h"
#include "engine/ui/button.h"
#include "game/dts/box_mover_dts.h"
#include "game/dts/game_manager_dts.h"
#include "game/dts/left_right_movement_dts.h"
#include "game/dts/level_controller_dts.h"
#include "game/dts/level_handler_dts.h"
#include "game/dts/wheel_script_dts.h"
#include "game/shell/progress_keys.h"

namespace ink {

namespace fs = std::filesystem;

namespace {

// Rounds up, so a limit is never shorter than asked for: a time worth 2.1 frames becomes 3.
long FramesFor(double seconds) {
  return long(std::ceil(seconds / Runner::kHeadlessFrame));
}

std::string Seconds(double s) {
  return Format("{0} s", std::round(s * 100) / 100);
}

// How the placed level's wheel or box is set off.
MechanismTouch LevelMechanism(const LevelHandlerDTS& handler) {
  // The instances belong to the level standing in the scene now, so the handler passed in has to
  // be that level's. A wheel or box level whose instance is missing falls through to the unset
  // touch at the end.
  if (handler.lt == LevelType::Wheel)
    if (const WheelScriptDTS* wheel = WheelScriptDTS::instance.get())
      return FindMechanismTouch(*wheel, {"WheelClicked"});
  if (handler.lt == LevelType::Box)
    if (const BoxMoverDTS* box = BoxMoverDTS::instance.get())
      return FindMechanismTouch(*box,
                                {"MoveBoxNew", "MoveBoxUpDown", "MoveBox", "MoveBoxNewLeftRight"});
  return {};
}

// True when one of the calls names this very object, this component type and one of the methods.
// The object is compared by identity because a scene can hold several components of the same type,
// and a call on another one would not set this mechanism off.
bool CallsOn(const std::vector<MethodBinding>& calls, const Component& target,
             std::initializer_list<const char*> methods) {
  for (const MethodBinding& m : calls)
    if (m.target.get() == &target.object() && m.component == target.type().name)
      for (const char* name : methods)
        if (m.method == name) return true;
  return false;
}

// Where a finger lands on the binding: the centre of one of its colliders that the binding
// itself would count as touched (an edge or a ring may not cover its own centre).
bool BindingCentre(const TouchBinding& binding, Vec2* point) {
  // The collider's offset is in the object's own space, so it goes through the transform before
  // being tested as a world point. The output is written only on success, which lets the caller
  // pass in its result directly and go on to the next binding after a failure.
  const Transform& t = binding.object().transform();
  for (const Collider2D* c : binding.object().GetComponents<Collider2D>()) {
    if (!c->isActiveAndEnabled()) continue;
    const Vec2 centre = t.TransformPoint({c->offset, 0}).xy();
    if (binding.Covers(centre)) {
      *point = centre;
      return true;
    }
  }
  return false;
}

ScriptCommand WaitSeconds(double s) {
  ScriptCommand c;
  c.kind = ScriptCommandKind::Wait;
  c.seconds = s;
  return c;
}

}  // namespace

const char* OutcomeName(Outcome o) {
  switch (o) {
    case Outcome::Won:
      return "won";
    case Outcome::Failed:
      return "failed";
    case Outcome::Undecided:
      return "undecided";
  }
  return "?";
}

LevelSession::LevelSession(SessionDef def) : def_(std::move(def)) {}

LevelSession::~LevelSession() {
  // The game goes before its user folder, so nothing of it is still running when the files are
  // deleted. Only a folder made by Init is removed, since tempUserDir_ stays empty when the caller
  // named one. The error code overload keeps a failed removal from throwing out of the destructor.
  runner_.reset();
  if (!tempUserDir_.empty()) {
    std::error_code ec;
    fs::remove_all(tempUserDir_, ec);
  }
}

std::string LevelSession::Init() {
  RunOptions o;
  o.headless = true;
  o.scene = def_.sceneName;
  o.dataDir = def_.dataDir;
  o.seed = def_.seed;
  o.width = def_.width;
  o.height = def_.height;
  o.userDir = def_.userDir;
  if (o.userDir.empty()) {
    // The process id keeps two running tools apart and the counter keeps two sessions in one
    // process apart. The folder is cleared before use because a process id can come round again
    // and find files left by an earlier run.
    static std::atomic<int> counter{0};
    tempUserDir_ =
        (fs::temp_directory_path() /
         ("inkfall-level-tools-" + std::to_string(::getpid()) + "-" + std::to_string(counter++)))
            .string();
    std::error_code ec;
    fs::remove_all(tempUserDir_, ec);
    o.userDir = tempUserDir_;
  }
  if (def_.pictures) {
    // The runner renders into memory only when asked for a screenshot; a frame that never
    // comes keeps the file from being written.
    o.screenshotFile = (fs::path(o.userDir) / "unused.png").string();
    o.screenshotFrame = std::numeric_limits<long>::max();
  }
  // Kept for the session's life, because every later LoadLevel builds its runner from the same
  // options.
  options_ = o;
  return StartGame();
}

// The old runner is reset by hand because make_unique would build the new one before the
// assignment freed the old, leaving two alive for a moment. Any pointer or reference into the
// previous game, such as its runtime or input system, is dead after this call.
std::string LevelSession::StartGame() {
  runner_.reset();  // one game at a time: the runner owns the process-wide runtime
  runner_ = std::make_unique<Runner>(options_);
  return runner_->Init();
}

// Returns an empty string once the wanted level stands in the scene with its first frame run, or
// one line saying why not. Play and Place both start counting at frame 1 because of the Step in
// here.
std::string LevelSession::LoadLevel(const LevelEntry& level) {
  if (!runner_) return "the session was not started";
  if (level.levelNumber <= 0)
    return level.file + ": not listed in " + def_.sceneName + ", so it cannot be played";
  // Every attempt starts a new game: swings and other motions run on the time since the game
  // started, so a level must not play differently for what was played before it.
  if (std::string err = StartGame(); !err.empty()) return err;
  // The number must be in the saved progress before the scene loads, because that is how the scene
  // knows which level to place. A pool level needs its pool entry written as well as its level
  // number.
  keys::Write(keys::kCurrentLevelNumberDTS, level.levelNumber);
  if (level.poolEntry > 0) keys::Write(keys::kRandomLevelNumberDTS, level.poolEntry);

  Runtime& rt = runner_->runtime();
  rt.random().Seed(def_.seed);
  Time::SetTimeScale(1);
  InputSystem* input = rt.GetSystem<InputSystem>();
  input->PlayScript(InputScript{}, [](Vec2 world) { return world; });  // the last one stops
  if (std::string err = rt.LoadSceneNow(def_.sceneName); !err.empty())
    return def_.sceneName + ": " + err;
  if (!runner_->Step()) return "the game stopped while placing the level";

  const LevelControllerDTS* controller = LevelControllerDTS::instance.get();
  if (!controller) return def_.sceneName + ": no LevelControllerDTS in the scene";
  if (!controller->levelInstance.get()) {
    // Levels load when placed: a file that does not load is refused, so ask the loader why.
    std::string why;
    if (!runner_->data().Template(level.templateName, &why)) return why;
    return level.file + ": the scene placed no level (see the game's log)";
  }
  // Checks that the scene placed what was asked for, so an attempt is never credited to the wrong
  // level. The numbers index the lists directly: level 7 with no pool entry is compared with
  // Levels[7], and pool entry 3 with randomLevels[3].
  const auto& list = level.poolEntry > 0 ? controller->randomLevels : controller->Levels;
  const size_t index = size_t(level.poolEntry > 0 ? level.poolEntry : level.levelNumber);
  if (index >= list.size() || list[index].name != level.templateName)
    return level.file + ": the scene placed another level at this number";
  if (!GameManagerDTS::instance.get()) return def_.sceneName + ": no GameManagerDTS in the scene";
  return {};
}

std::string LevelSession::Place(const LevelEntry& level, int frames, const InputScript* opening) {
  if (std::string err = LoadLevel(level); !err.empty()) return err;
  // Counts from the level's start, with the frame run by LoadLevel as the first, and includes the
  // opening. With frames at 80, an opening that ends at frame 50 is followed by 30 more; one that
  // ends at frame 90 is followed by none. The opening is cut off at maxSeconds, so a script that
  // does not finish cannot hang the tool.
  long ran = 1;
  if (opening) {
    PlayScript(*opening);
    const InputSystem* input = runner_->runtime().GetSystem<InputSystem>();
    for (const long limit = FramesFor(def_.maxSeconds); !input->scriptFinished() && ran < limit;
         ++ran)
      if (!runner_->Step()) return "the game stopped";
  }
  for (; ran < frames; ++ran)
    if (!runner_->Step()) return "the game stopped";
  return {};
}

void LevelSession::PlayScript(const InputScript& script) {
  Runtime& rt = runner_->runtime();
  // The camera is looked up on each conversion rather than once, so world points follow a camera
  // that moves or is replaced during the script. The runtime is captured by reference, so the
  // script must not outlive the current runner. Without a main camera a fixed view stands in.
  rt.GetSystem<InputSystem>()->PlayScript(script, [&rt](Vec2 world) {
    if (Camera* cam = Camera::main()) return cam->WorldToScreenPoint({world, 0}).xy();
    return Camera::WorldToScreen(world, {}, 5, rt.screenWidth(), rt.screenHeight());
  });
}

AttemptResult LevelSession::Play(const LevelEntry& level, const InputScript& script) {
  AttemptResult result;
  if (std::string err = LoadLevel(level); !err.empty()) {
    result.error = err;
    return result;
  }
  PlayScript(script);
  const InputSystem* input = runner_->runtime().GetSystem<InputSystem>();

  const long maxFrames = FramesFor(def_.maxSeconds);
  const long settleFrames = FramesFor(def_.settleSeconds);
  long frames = 1;  // the level's first frame ran while placing it
  long finishedAt = -1;
  long wonAt = -1;
  // The state is judged before each step, so the frame that ran during placement counts too.
  // Failure is tested ahead of the win, and the time limits come last, so an outcome reached on
  // the final allowed frame is still seen.
  for (;;) {
    const GameManagerDTS* gm = GameManagerDTS::instance.get();
    if (!gm) {
      result.error = "the game manager went away mid-level";
      break;
    }
    // A friend broken after the last enemy still fails the level, up to the win screen (the
    // world stands still behind it): a win counts once that screen is up.
    if (gm->hasFailed) {
      result.outcome = Outcome::Failed;
      // Forgets an earlier win so that the time reported is that of the failure: a win first seen
      // at frame 100 and a failure at frame 130 give a failed attempt timed at frame 130.
      wonAt = -1;
      break;
    }
    if (gm->hasCompleted) {
      if (wonAt < 0) wonAt = frames;
      const Object* panel = gm->WinPanel.get();
      // A level manager without a win panel has no screen to wait for, so the win counts at once.
      if (!panel || panel->activeInHierarchy()) {
        result.outcome = Outcome::Won;
        break;
      }
    }
    if (finishedAt < 0 && input->scriptFinished()) finishedAt = frames;
    // The settle time only runs while nothing is won; after a win only maxSeconds can end the wait
    // for the screen. With the default times, a script that ends at 5 s without an outcome is
    // given up at 13 s.
    if (frames >= maxFrames ||
        (wonAt < 0 && finishedAt >= 0 && frames - finishedAt >= settleFrames))
      break;
    const auto frameStart = std::chrono::steady_clock::now();
    const bool stepped = runner_->Step();
    // Only the Step is timed, not the checks around it. A step that ends the game is recorded too,
    // though it is not added to the frame count.
    if (def_.timeFrames)
      result.frameSeconds.push_back(
          std::chrono::duration<float>(std::chrono::steady_clock::now() - frameStart).count());
    if (!stepped) {
      result.error = "the script quit the game";
      break;
    }
    ++frames;
  }
  // Reached when the time ran out between the last enemy's death and the win screen. The error
  // test keeps an attempt that broke off midway from being turned into a win.
  if (wonAt >= 0 && result.outcome == Outcome::Undecided && result.error.empty())
    result.outcome = Outcome::Won;  // out of time before the screen, and no friend lost
  // A win is timed from the last enemy's death, not from its screen.
  result.seconds = double(wonAt >= 0 ? wonAt : frames) * Runner::kHeadlessFrame;
  return result;
}

LevelLayout LevelSession::Layout() const {
  LevelLayout layout;
  const LevelHandlerDTS* handler = LevelHandlerDTS::instance.get();
  if (!handler) return layout;
  if (const Object* area = handler->drawArea.get()) {
    if (const BoxCollider2D* box = area->GetComponent<BoxCollider2D>()) {
      layout.hasDrawArea = true;
      const Vec2 h = box->size * 0.5f;
      const float inf = std::numeric_limits<float>::infinity();
      // Starts inside out so that the first corner replaces both ends. All four corners are needed
      // because the area may be turned: a 4 by 2 box turned a quarter about its centre has bounds
      // 2 wide and 4 high. The result is always upright, so for a tilted area it is larger than
      // the box itself.
      layout.drawArea = {{inf, inf}, {-inf, -inf}};
      for (Vec2 corner : {Vec2{-h.x, -h.y}, Vec2{h.x, -h.y}, Vec2{h.x, h.y}, Vec2{-h.x, h.y}}) {
        Vec2 w = area->transform().TransformPoint({box->offset + corner, 0}).xy();
        layout.drawArea.min = {std::min(layout.drawArea.min.x, w.x),
                               std::min(layout.drawArea.min.y, w.y)};
        layout.drawArea.max = {std::max(layout.drawArea.max.x, w.x),
                               std::max(layout.drawArea.max.y, w.y)};
      }
    }
  }
  for (const ObjectRef& e : handler->enemies)
    if (const Object* o = e.get()) layout.enemies.push_back(o->transform().position().xy());
  for (const ObjectRef& f : handler->friends)
    if (const Object* o = f.get()) layout.friends.push_back(o->transform().position().xy());
  layout.mechanism = LevelMechanism(*handler);
  // The first platform found that waits for a touch is the one reported; later ones are not looked
  // at.
  for (const LeftRightMovementDTS* p : Runtime::Get().FindObjectsOfType<LeftRightMovementDTS>())
    if (p->moveWithClick) {
      layout.platform = FindMechanismTouch(*p, {"MoveLeft", "MoveRight"});
      break;
    }
  return layout;
}

MechanismTouch TouchAfterStroke(const LevelLayout& layout, const InputScript& prelude) {
  if (layout.mechanism.IsSet()) return layout.mechanism;
  // Only taps count as having set the platform off. A click in the prelude may just close a screen
  // that greets the level, so it does not stop the platform from being touched after the stroke.
  for (const ScriptCommand& c : prelude.commands)
    if (c.kind == ScriptCommandKind::Tap) return {};
  return layout.platform;
}

std::string MechanismTouch::Describe() const {
  auto num = [](float v) { return Format("{0}", std::round(v * 1000) / 1000); };
  if (hasPoint) return "tap (" + num(point.x) + ", " + num(point.y) + ")";
  if (!buttonPath.empty()) return "click " + buttonPath;
  return "none";
}

MechanismTouch FindMechanismTouch(const Component& mechanism,
                                  std::initializer_list<const char*> methods) {
  MechanismTouch touch;
  // World bindings are tried before buttons. A binding that calls the mechanism but has no usable
  // collider centre is passed over, and the search can still end at a button. Buttons are not
  // tested for being active here, unlike bindings.
  for (const TouchBinding* b : Runtime::Get().FindObjectsOfType<TouchBinding>())
    if (b->isActiveAndEnabled() && CallsOn(b->onTouchDown, mechanism, methods) &&
        BindingCentre(*b, &touch.point)) {
      touch.hasPoint = true;
      return touch;
    }
  for (const Button* b : Runtime::Get().FindObjectsOfType<Button>(true))
    if (CallsOn(b->onClick, mechanism, methods)) {
      touch.buttonPath = b->object().Path();
      return touch;
    }
  return touch;
}

// Builds the commands in playing order: prelude, settle, drag, then a wait and the touch if there
// is one. With the default times the drag starts 0.3 s after the prelude, ends at 0.7 s, and the
// mechanism is touched at 1.4 s.
InputScript StrokeScript(const std::vector<Vec2>& points, const MechanismTouch& mechanism,
                         const StrokeScriptDef& def, const InputScript* prelude) {
  InputScript s;
  s.fileName = "stroke";
  if (prelude) s.commands = prelude->commands;
  s.commands.push_back(WaitSeconds(def.settleSeconds));
  ScriptCommand drag;
  drag.kind = ScriptCommandKind::Drag;
  drag.points = points;
  drag.seconds = def.drawSeconds;
  s.commands.push_back(drag);
  if (mechanism.IsSet()) {
    s.commands.push_back(WaitSeconds(def.clickAfter));
    ScriptCommand touch;
    if (mechanism.hasPoint) {
      touch.kind = ScriptCommandKind::Tap;
      touch.points = {mechanism.point};
    } else {
      touch.kind = ScriptCommandKind::Click;
      touch.name = mechanism.buttonPath;
    }
    s.commands.push_back(touch);
  }
  return s;
}

InputScript SolutionPrelude(const InputScript& solution) {
  InputScript s;
  s.fileName = solution.fileName;
  // Copies commands up to the first that could draw or would quit. From "wait, tap, wait, drag"
  // the first three are kept, so the trailing wait adds to the settle time that StrokeScript puts
  // before its own drag.
  for (const ScriptCommand& c : solution.commands) {
    // A tap draws nothing (a one-point line is dropped), so taps that set a slider off stay.
    if (c.kind == ScriptCommandKind::Down || c.kind == ScriptCommandKind::Move ||
        c.kind == ScriptCommandKind::Drag || c.kind == ScriptCommandKind::Quit)
      break;
    s.commands.push_back(c);
  }
  return s;
}

InputScript LevelPrelude(const std::string& dataDir, const LevelEntry& level) {
  InputScriptResult solution = LoadInputScript(SolutionFile(dataDir, level));
  return solution.ok() ? SolutionPrelude(*solution.script) : InputScript{};
}

std::string ScriptText(const InputScript& script) {
  auto num = [](double v) { return Format("{0}", std::round(v * 1000) / 1000); };
  // A negative seconds value means the length is given in frames: 0.4 seconds is written "0.4s",
  // while negative seconds with 12 frames is written "12".
  auto duration = [&](const ScriptCommand& c) {
    return c.seconds >= 0 ? num(c.seconds) + "s" : std::to_string(c.frames);
  };
  // The order is the screen mark, then a drag's duration, then the points, as in "drag 0.4s  1.5
  // 2.5  3.5 2.5". Coordinates are rounded to thousandths, so a script read back from this text
  // can differ slightly from the one written.
  auto points = [&](const ScriptCommand& c) {
    std::string s = c.screen ? " screen" : "";
    if (c.kind == ScriptCommandKind::Drag) s += " " + duration(c);
    for (Vec2 p : c.points) s += "  " + num(p.x) + " " + num(p.y);
    return s;
  };
  std::string out;
  for (const ScriptCommand& c : script.commands) {
    switch (c.kind) {
      case ScriptCommandKind::Wait:
        out += "wait " + duration(c);
        break;
      case ScriptCommandKind::Down:
        out += "down" + points(c);
        break;
      case ScriptCommandKind::Move:
        out += "move" + points(c);
        break;
      case ScriptCommandKind::Up:
        out += "up";
        break;
      case ScriptCommandKind::Tap:
        out += "tap" + points(c);
        break;
      case ScriptCommandKind::Drag:
        out += "drag" + points(c);
        break;
      case ScriptCommandKind::Click:
        out += "click " + c.name;
        break;
      case ScriptCommandKind::Key:
        out += "key " + c.name;
        break;
      case ScriptCommandKind::KeyDown:
        out += "keydown " + c.name;
        break;
      case ScriptCommandKind::KeyUp:
        out += "keyup " + c.name;
        break;
      case ScriptCommandKind::Axis:
        out += "axis " + c.name + " " + num(c.value);
        break;
      case ScriptCommandKind::Quit:
        out += "quit";
        break;
    }
    out += "\n";
  }
  return out;
}

InputScript IdleScript(double seconds) {
  InputScript s;
  s.fileName = "idle";
  s.commands.push_back(WaitSeconds(seconds));
  return s;
}

// Needs a layout that has a draw area. For an area from (-5, -2) to (5, 2) the margin is 0.3, the
// length 0.6 and the height 1.7, and the stroke's centre may lie from -4.4 to 4.4. With one enemy
// at x = 3 the best centre is -4.4, so the stroke runs from -4.7 to -4.1.
std::vector<Vec2> MissStroke(const LevelLayout& layout) {
  const Area& a = layout.drawArea;
  const Vec2 size = a.Size();
  // Inside the area by more than the drawer's touch radius, so both ends count.
  const float margin = std::min(0.3f, std::min(size.x, size.y) / 4);
  // In a narrow area the stroke shrinks to fit: at 0.8 wide and 4 high the margin is 0.2 and the
  // length 0.4, which leaves no room to slide, and the centre is used.
  const float length = std::clamp(size.x - 2 * margin, 0.0f, 0.6f);
  const float y = a.max.y - margin;
  const float left = a.min.x + margin + length / 2, right = a.max.x - margin - length / 2;
  float bestX = a.Center().x, bestGap = -1;
  constexpr int kSteps = 40;
  for (int i = 0; i <= kSteps; ++i) {
    const float x = right > left ? Lerp(left, right, float(i) / kSteps) : a.Center().x;
    // Only the sideways distance counts, so an enemy far below still pushes the stroke aside. With
    // no enemies the gap stays infinite and the first position tried is kept; equal gaps also keep
    // the earlier one.
    float gap = std::numeric_limits<float>::infinity();
    for (Vec2 e : layout.enemies) gap = std::min(gap, std::abs(e.x - x));
    if (gap > bestGap) bestGap = gap, bestX = x;
  }
  return {{bestX - length / 2, y}, {bestX + length / 2, y}};
}

std::string SolutionFile(const std::string& dataDir, const LevelEntry& level) {
  return (fs::path(dataDir) / (level.templateName + ".solution.txt")).string();
}

std::string MissFile(const std::string& dataDir, const LevelEntry& level) {
  return (fs::path(dataDir) / (level.templateName + ".miss.txt")).string();
}

bool LevelCheck::ok() const {
  // The errors are tested as well as the outcomes because an attempt that could not be played
  // stays Undecided, which would otherwise pass as "did not win".
  return error.empty() && solution.error.empty() && noStroke.error.empty() && miss.error.empty() &&
         solution.outcome == Outcome::Won && noStroke.outcome != Outcome::Won &&
         miss.outcome != Outcome::Won;
}

std::string LevelCheck::Line() const {
  auto attempt = [](const char* name, const AttemptResult& r, bool mustWin) {
    std::string s = std::string(name) + " " + OutcomeName(r.outcome) + " at " + Seconds(r.seconds);
    if (!r.error.empty()) return std::string(name) + " not played: " + r.error;
    // The remark appears only when the result is the wrong way round: a solution that fails at 4.5
    // s reads "solution failed at 4.5 s (must win)". An undecided no-stroke attempt gets none.
    if (mustWin != (r.outcome == Outcome::Won)) s += mustWin ? " (must win)" : " (must not win)";
    return s;
  };
  std::string head = std::string(ok() ? "ok   " : "FAIL ") + level.file;
  if (level.levelNumber > 0)
    head += level.poolEntry > 0 ? Format(" (pool {0})", level.poolEntry)
                                : Format(" (level {0})", level.levelNumber);
  // An error on the level itself replaces the three attempts, since some of them may not have been
  // played and would show only default values.
  if (!error.empty()) return head + ": " + error;
  return head + ": " + attempt("solution", solution, true) + "; " +
         attempt("no stroke", noStroke, false) + "; " +
         attempt(missFromFile ? "miss (own script)" : "miss", miss, false);
}

LevelCheck CheckLevel(LevelSession& session, const LevelEntry& level, const CheckerDef& def) {
  LevelCheck c;
  c.level = level;
  const std::string& dataDir = session.def().dataDir;
  c.solutionFile = SolutionFile(dataDir, level);
  if (level.levelNumber <= 0) {
    c.error = "not listed in " + session.def().sceneName + ", so it cannot be played";
    return c;
  }
  // Read before anything is played, so a level without a usable solution costs no game start.
  InputScriptResult solution = LoadInputScript(c.solutionFile);
  if (!solution.ok()) {
    c.error = solution.error;
    return c;
  }
  c.solution = session.Play(level, *solution.script);
  const InputScript prelude = SolutionPrelude(*solution.script);
  // No prelude is played here. With the default times the attempt lasts up to 14 s: 6 s of idling
  // and then the 8 s settle time.
  c.noStroke = session.Play(level, IdleScript(def.noStrokeSeconds));

  const std::string missFile = MissFile(dataDir, level);
  if (fs::exists(missFile)) {
    InputScriptResult miss = LoadInputScript(missFile);
    if (!miss.ok()) {
      c.error = miss.error;
      return c;
    }
    c.missFromFile = true;
    c.miss = session.Play(level, *miss.script);
  } else if (std::string err = session.Place(level); !err.empty()) {
    // Stored on the miss attempt rather than on the level, so the report line still shows how the
    // other two attempts went.
    c.miss.error = err;
  } else {
    // Taken while the placed level still stands, because the Play below starts a new game. The
    // layout holds plain positions and a path, not pointers into the scene, so it stays usable
    // afterwards.
    LevelLayout layout = session.Layout();
    if (!layout.hasDrawArea)
      c.miss.error = "the level has no draw area to draw in";
    else  // then the mechanism, as a player would: one that wins whatever the line is, is a fault
      c.miss = session.Play(
          level, StrokeScript(MissStroke(layout), TouchAfterStroke(layout, prelude), {}, &prelude));
  }
  return c;
}

bool CheckReport::ok() const {
  // An empty list has to be refused here, as all_of is true for an empty range and a filter that
  // matched nothing would pass.
  if (!error.empty() || levels.empty()) return false;
  return std::all_of(levels.begin(), levels.end(), [](const LevelCheck& c) { return c.ok(); });
}

CheckReport CheckLevels(const CheckerDef& def) {
  CheckReport report;
  ValidatorDef levels = def.levels;
  // The session's data folder overrides the one in the level settings, so the campaign is read
  // from the same data the game runs on.
  levels.dataDir = def.session.dataDir;
  CampaignInfo campaign = ReadCampaign(levels);
  LevelSession session(def.session);
  if (std::string err = session.Init(); !err.empty()) {
    report.error = err;
    return report;
  }
  std::set<std::string> done;
  for (const LevelEntry& level : campaign.levels) {
    if (!levels.only.empty() &&
        std::find(levels.only.begin(), levels.only.end(), level.templateName) == levels.only.end())
      continue;
    // A template listed more than once is checked only at its first listing that passes the
    // filter.
    if (!done.insert(level.templateName).second) continue;
    report.levels.push_back(CheckLevel(session, level, def));
  }
  return report;
}

}  // namespace ink
