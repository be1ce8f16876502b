/*
 * Reads input scripts from text, writes them back as text, and plays them into an InputState.
 * Parsing takes one line at a time: comments and outer spaces are cut, LineParser fills a
 * ScriptCommand, and the first bad line fails the whole script. ScriptLine is the reverse and must
 * produce the word order that LineParser expects, so a change to one needs the same change in the
 * other. The player runs commands in order from Advance, each Step either finishing a command or
 * arming a wait that keeps it current until a later frame.
 */
#include "engine/input/input_script.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <utility>

#include "engine/core/format.h"
#include "engine/core/log.h"
#include "engine/core/time.h"  // kTimeEpsilon

namespace ink {

namespace {

// '\n' is not listed because ParseInputScript has already split on it; '\r' is, so lines ending in
// "\r\n" parse the same as plain ones.
bool IsSpace(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v';
}

std::string_view Trim(std::string_view s) {
  while (!s.empty() && IsSpace(s.front())) s.remove_prefix(1);
  while (!s.empty() && IsSpace(s.back())) s.remove_suffix(1);
  return s;
}

// A '#' at the start of a line or after a space starts a comment; one inside a word does not.
std::string_view StripComment(std::string_view line) {
  for (size_t i = 0; i < line.size(); ++i) {
    if (line[i] == '#' && (i == 0 || IsSpace(line[i - 1]))) return line.substr(0, i);
  }
  return line;
}

// The words are views into the given text, not copies, so that text must outlive them.
std::vector<std::string_view> Split(std::string_view s) {
  std::vector<std::string_view> words;
  size_t i = 0;
  while (i < s.size()) {
    while (i < s.size() && IsSpace(s[i])) ++i;
    size_t start = i;
    while (i < s.size() && !IsSpace(s[i])) ++i;
    if (i > start) words.push_back(s.substr(start, i - start));
  }
  return words;
}

// The whole word must be a number, so "12x" fails. from_chars takes no leading '+', hence the
// strip, but does take "inf" and "nan", which the isfinite test turns away. On failure out may
// already have been changed.
bool ParseNumber(std::string_view word, double& out) {
  if (!word.empty() && word.front() == '+') word.remove_prefix(1);
  auto [end, ec] = std::from_chars(word.data(), word.data() + word.size(), out);
  return ec == std::errc() && end == word.data() + word.size() && std::isfinite(out);
}

bool ParseCount(std::string_view word, int& out) {
  auto [end, ec] = std::from_chars(word.data(), word.data() + word.size(), out);
  return ec == std::errc() && end == word.data() + word.size();
}

// A whole number too big for a frame count: read as a count, it would not fit.
bool IsHugeCount(std::string_view word) {
  long long wide = 0;
  auto [end, ec] = std::from_chars(word.data(), word.data() + word.size(), wide);
  // Meant for a word ParseCount has refused. "3000000000" fits 64 bits and is positive, so it
  // counts as huge; a longer run of digits overflows even that, yet from_chars still consumes it
  // all and reports out of range. "1.5" stops at the point and "abc" at once, so neither matches.
  return end == word.data() + word.size() && (ec == std::errc::result_out_of_range || wide > 0);
}

// Pointer positions far beyond any screen or level are a typo, not a gesture.
constexpr double kMaxCoordinate = 1e6;

// A duration is real seconds ("0.5s") or a whole number of frames ("30").
struct Duration {
  int frames = 0;
  // A value of zero or more means the duration is timed; negative means frames holds it. The
  // commands and the player use the same test.
  double seconds = -1;
};

// The trailing 's' alone decides the unit: "0.5s" gives seconds 0.5, "30" gives frames 30. A bare
// "s" has no number and falls through to the frame branch, where it is refused.
std::string ParseDuration(std::string_view word, Duration& out) {
  if (word.size() > 1 && word.back() == 's') {
    std::string_view number = word.substr(0, word.size() - 1);
    if (!ParseNumber(number, out.seconds)) return "bad duration '" + std::string(word) + "'";
    if (out.seconds < 0) return "negative duration '" + std::string(word) + "'";
    return "";
  }
  double asNumber = 0;
  if (!ParseCount(word, out.frames)) {
    if (IsHugeCount(word))
      return "frame count '" + std::string(word) + "' is out of range (0 to 2147483647)";
    // A number that is no whole count, such as "1.5", was probably meant as seconds, so the
    // message suggests "1.5s".
    if (ParseNumber(word, asNumber)) {
      return "bad frame count '" + std::string(word) + "' (write " + std::string(word) +
             "s for seconds)";
    }
    return "bad duration '" + std::string(word) + "'";
  }
  if (out.frames < 0) return "negative duration '" + std::string(word) + "'";
  return "";
}

class LineParser {
 public:
  // Keeps views into the caller's line, so a parser must not outlive that text. It serves one
  // line: Parse moves its command out.
  LineParser(std::string_view line, int lineNumber) : words_(Split(line)), line_(line) {
    command_.line = lineNumber;
  }

  // Returns "" and fills command, or the message for the error.
  std::string Parse(ScriptCommand& out) {
    // Needs at least one word; ParseInputScript skips blank lines before it gets here.
    std::string_view verb = words_[0];
    pos_ = 1;
    std::string error;
    if (verb == "wait") {
      error = ParseWait();
    } else if (verb == "down") {
      error = ParseButtonPoint(ScriptCommandKind::Down);
    } else if (verb == "move") {
      error = ParsePoint(ScriptCommandKind::Move, verb);
    } else if (verb == "tap") {
      error = ParsePoint(ScriptCommandKind::Tap, verb);
    } else if (verb == "up") {
      error = ParseButtonPoint(ScriptCommandKind::Up);
    } else if (verb == "quit") {
      error = ParseBare(ScriptCommandKind::Quit, verb);
    } else if (verb == "drag") {
      error = ParseDrag();
    } else if (verb == "click") {
      error = ParseName(ScriptCommandKind::Click, verb, "an object path");
    } else if (verb == "key") {
      error = ParseName(ScriptCommandKind::Key, verb, "a key name");
    } else if (verb == "keydown") {
      error = ParseName(ScriptCommandKind::KeyDown, verb, "a key name");
    } else if (verb == "keyup") {
      error = ParseName(ScriptCommandKind::KeyUp, verb, "a key name");
    } else if (verb == "axis") {
      error = ParseAxis();
    } else if (verb == "touch") {
      error = ParseTouch();
    } else if (verb == "paddown") {
      error = ParseName(ScriptCommandKind::PadDown, verb, "a gamepad button name");
    } else if (verb == "padup") {
      error = ParseName(ScriptCommandKind::PadUp, verb, "a gamepad button name");
    } else if (verb == "releaseall") {
      error = ParseBare(ScriptCommandKind::ReleaseAll, verb);
    } else {
      return "unknown command '" + std::string(verb) + "'";
    }
    // Only a line that parsed in full reaches out, so the helpers may leave command_ half filled
    // when they fail.
    if (error.empty()) out = std::move(command_);
    return error;
  }

 private:
  size_t Left() const { return words_.size() - pos_; }

  // The word "screen" is optional and recognised only at the current position, ahead of the
  // numbers; elsewhere it upsets the word count or fails as a number.
  void TakeScreen() {
    if (Left() > 0 && words_[pos_] == "screen") {
      command_.screen = true;
      ++pos_;
    }
  }

  // Reads 2 * count words without checking that they exist, so each caller tests Left() first.
  std::string TakePoints(size_t count) {
    for (size_t i = 0; i < count; ++i) {
      double x = 0, y = 0;
      std::string_view wx = words_[pos_ + 2 * i], wy = words_[pos_ + 2 * i + 1];
      if (!ParseNumber(wx, x)) return "bad number '" + std::string(wx) + "'";
      if (!ParseNumber(wy, y)) return "bad number '" + std::string(wy) + "'";
      for (std::string_view w : {wx, wy}) {
        double v = 0;
        ParseNumber(w, v);
        // Both words have parsed above, so the result of this second parse needs no check. The
        // limit itself, 1000000, is still accepted.
        if (std::abs(v) > kMaxCoordinate)
          return "position '" + std::string(w) + "' is out of range (-1000000 to 1000000)";
      }
      command_.points.push_back({static_cast<float>(x), static_cast<float>(y)});
    }
    pos_ += 2 * count;
    return "";
  }

  std::string ParseWait() {
    command_.kind = ScriptCommandKind::Wait;
    if (Left() != 1) return "'wait' needs one duration: frames (30) or seconds (0.5s)";
    Duration d;
    std::string error = ParseDuration(words_[pos_], d);
    command_.frames = d.frames;
    command_.seconds = d.seconds;
    return error;
  }

  std::string ParsePoint(ScriptCommandKind kind, std::string_view verb) {
    command_.kind = kind;
    TakeScreen();
    if (Left() != 2) return "'" + std::string(verb) + "' needs X Y";
    return TakePoints(1);
  }

  // down [screen] X Y [button N]; up [screen] [X Y] [button N] (without a point: where the
  // pointer is).
  std::string ParseButtonPoint(ScriptCommandKind kind) {
    command_.kind = kind;
    TakeScreen();
    const char* usage =
        kind == ScriptCommandKind::Down ? "'down' needs X Y" : "'up' takes X Y or nothing";
    size_t points = Left();
    // Looks for "button N" from the end of the line. Having two or more unread words ensures that
    // the second to last is an argument and not the verb. For "down screen 10 20 button 1", four
    // words are left after "screen"; taking off two leaves the point.
    if (points >= 2 && words_[words_.size() - 2] == "button") {
      if (!ParseCount(words_.back(), command_.button) || command_.button < 0 ||
          command_.button >= InputState::kMouseButtons)
        return "bad mouse button '" + std::string(words_.back()) + "' (0 to " +
               std::to_string(InputState::kMouseButtons - 1) + ")";
      points -= 2;
    }
    // "up" and "up button 1" leave points empty, which tells the player to release at its last
    // pointer position. "up screen" is refused, as it announces a point and gives none.
    if (points == 0 && kind == ScriptCommandKind::Up && !command_.screen) return "";
    if (points != 2) return usage;
    return TakePoints(1);
  }

  // touch began|moved|ended FINGER [screen] X Y
  std::string ParseTouch() {
    command_.kind = ScriptCommandKind::Touch;
    const char* usage = "'touch' needs began, moved or ended, a finger number and X Y";
    // Four is the least a touch can have: phase, finger, X and Y. The exact count is tested again
    // below, once an optional "screen" has been taken.
    if (Left() < 4) return usage;
    std::string_view phase = words_[pos_++];
    if (phase != "began" && phase != "moved" && phase != "ended") return usage;
    command_.name = std::string(phase);
    std::string_view finger = words_[pos_++];
    // Finger ids are 64 bits wide, so ParseCount, which reads an int, does not fit here. Negative
    // ids are accepted.
    auto [end, ec] = std::from_chars(finger.data(), finger.data() + finger.size(), command_.finger);
    if (ec != std::errc() || end != finger.data() + finger.size())
      return "bad finger number '" + std::string(finger) + "'";
    TakeScreen();
    if (Left() != 2) return usage;
    return TakePoints(1);
  }

  std::string ParseBare(ScriptCommandKind kind, std::string_view verb) {
    command_.kind = kind;
    if (Left() != 0) return "'" + std::string(verb) + "' takes no arguments";
    return "";
  }

  std::string ParseDrag() {
    command_.kind = ScriptCommandKind::Drag;
    TakeScreen();
    // One duration and two points make five words, as in "drag 36 0 0 10 0".
    if (Left() < 5) return "'drag' needs a duration (0.6s or 36) and at least two points";
    Duration d;
    std::string error = ParseDuration(words_[pos_++], d);
    if (!error.empty()) return error;
    // Zero frames is refused, but "0s" passes: the player then goes to the last point in a single
    // move on the frame after the press.
    if (d.seconds < 0 && d.frames < 1) return "a drag lasts at least 1 frame";
    command_.frames = d.frames;
    command_.seconds = d.seconds;
    if (Left() % 2 != 0) return "'drag' points come in X Y pairs";
    return TakePoints(Left() / 2);
  }

  std::string ParseAxis() {
    command_.kind = ScriptCommandKind::Axis;
    if (Left() != 2) return "'axis' needs an axis name and a value, e.g. 'axis leftx 0.5'";
    std::string_view name = words_[pos_], word = words_[pos_ + 1];
    GamepadAxis axis = GamepadAxisByName(name);
    if (axis == GamepadAxis::Count) {
      std::string known;
      for (const char* n : kGamepadAxisNames) known += known.empty() ? n : std::string(", ") + n;
      return "unknown gamepad axis '" + std::string(name) + "' (one of " + known + ")";
    }
    double value = 0;
    if (!ParseNumber(word, value)) return "bad number '" + std::string(word) + "'";
    bool trigger = IsTrigger(axis);
    // Triggers run from 0 to 1 and the other axes from -1 to 1, both ends included.
    if (value < (trigger ? 0 : -1) || value > 1)
      return "axis value '" + std::string(word) + "' is out of range (" +
             (trigger ? "0..1" : "-1..1") + ")";
    // Stores the spelling from the name table rather than the word as typed.
    command_.name = kGamepadAxisNames[size_t(axis)];
    command_.value = float(value);
    return "";
  }

  // Names may hold spaces ("left shift", "Canvas/Win Panel/Next"), so they run to the line end.
  std::string ParseName(ScriptCommandKind kind, std::string_view verb, std::string_view what) {
    command_.kind = kind;
    if (Left() == 0) return "'" + std::string(verb) + "' needs " + std::string(what);
    // Takes the name from the line itself instead of joining words_, so runs of spaces inside it
    // survive. For "keydown left shift", dropping the verb's 7 characters and trimming leaves
    // "left shift". Click paths keep their case; the other names go through LowercaseName.
    std::string_view rest = Trim(line_);
    rest = Trim(rest.substr(verb.size()));
    command_.name = kind == ScriptCommandKind::Click ? std::string(rest) : LowercaseName(rest);
    return "";
  }

  std::vector<std::string_view> words_;
  std::string_view line_;
  size_t pos_ = 1;
  ScriptCommand command_;
};

}  // namespace

InputScriptResult ParseInputScript(std::string_view text, std::string_view fileName) {
  InputScript script;
  script.fileName = std::string(fileName);
  int lineNumber = 0;
  size_t start = 0;
  // start passes text.size() only after the last piece is handled, because end + 1 is then size +
  // 1. Text ending in a newline yields one more empty line, which is skipped, and empty text gives
  // a valid script with no commands.
  while (start <= text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = Trim(StripComment(text.substr(start, end - start)));
    // Counted before blank and comment lines are skipped, so error messages match the line numbers
    // an editor shows.
    ++lineNumber;
    start = end + 1;
    if (line.empty()) continue;
    ScriptCommand command;
    std::string error = LineParser(line, lineNumber).Parse(command);
    if (!error.empty()) {
      return {std::nullopt, Format("{}:{}: {}", fileName, lineNumber, error)};
    }
    script.commands.push_back(std::move(command));
  }
  return {std::move(script), ""};
}

InputScriptResult LoadInputScript(const std::string& path) {
  std::error_code ec;
  // On some platforms a folder can be opened as a stream, so it is caught first. The error code
  // overload does not throw on a failed lookup; a path that does not exist goes on to the open
  // error below.
  if (std::filesystem::is_directory(path, ec))
    return {std::nullopt, path + ": is a folder, not an input script"};
  std::ifstream in(path, std::ios::binary);
  if (!in) return {std::nullopt, path + ": cannot open input script"};
  std::ostringstream text;
  text << in.rdbuf();
  if (in.bad()) return {std::nullopt, path + ": cannot read input script"};
  return ParseInputScript(text.str(), path);
}

namespace {

// Shortest text that reads back as the same number, or rounded to `decimals` places.
std::string Number(double v, int decimals, bool isFloat) {
  if (decimals >= 0) {
    const double scale = std::pow(10.0, decimals);
    return Format("{0}", std::round(v * scale) / scale);
  }
  char text[40];
  // Tries more digits until the text reads back equal; 17 significant digits are enough for any
  // finite double. Floats are compared as floats: 0.1f stops at "0.1", while compared as a double
  // it would need a long tail of digits.
  for (int digits = 6; digits <= 17; ++digits) {
    std::snprintf(text, sizeof text, "%.*g", digits, v);
    const bool same =
        isFloat ? std::strtof(text, nullptr) == float(v) : std::strtod(text, nullptr) == v;
    if (same) break;
  }
  return text;
}

}  // namespace

std::string ScriptLine(const ScriptCommand& c, int decimals) {
  auto num = [&](float v) { return Number(v, decimals, true); };
  auto duration = [&](const ScriptCommand& d) {
    return d.seconds >= 0 ? Number(d.seconds, decimals, false) + "s" : std::to_string(d.frames);
  };
  auto points = [&](const ScriptCommand& p) {
    std::string s = p.screen ? " screen" : "";
    // A drag's duration stands between "screen" and the points, where ParseDrag looks for it:
    // "drag screen 36  0 0  10 0". The doubled spaces are only for reading, as Split skips runs of
    // them.
    if (p.kind == ScriptCommandKind::Drag) s += " " + duration(p);
    for (Vec2 point : p.points) s += "  " + num(point.x) + " " + num(point.y);
    return s;
  };
  auto button = [](const ScriptCommand& b) {
    // Button 0 is what the parser assumes when none is named, so it is left out.
    return b.button == 0 ? std::string() : " button " + std::to_string(b.button);
  };
  switch (c.kind) {
    case ScriptCommandKind::Wait:
      return "wait " + duration(c);
    case ScriptCommandKind::Down:
      return "down" + points(c) + button(c);
    case ScriptCommandKind::Move:
      return "move" + points(c);
    case ScriptCommandKind::Up:
      return "up" + points(c) + button(c);
    case ScriptCommandKind::Tap:
      return "tap" + points(c);
    case ScriptCommandKind::Drag:
      return "drag" + points(c);
    case ScriptCommandKind::Click:
      return "click " + c.name;
    case ScriptCommandKind::Key:
      return "key " + c.name;
    case ScriptCommandKind::KeyDown:
      return "keydown " + c.name;
    case ScriptCommandKind::KeyUp:
      return "keyup " + c.name;
    case ScriptCommandKind::Axis:
      return "axis " + c.name + " " + num(c.value);
    case ScriptCommandKind::Touch:
      return "touch " + c.name + " " + std::to_string(c.finger) + points(c);
    case ScriptCommandKind::PadDown:
      return "paddown " + c.name;
    case ScriptCommandKind::PadUp:
      return "padup " + c.name;
    case ScriptCommandKind::ReleaseAll:
      return "releaseall";
    case ScriptCommandKind::Quit:
      return "quit";
  }
  return "";
}

// Writes commands only: comments and blank lines of the source are not kept, so line numbers can
// differ when the text is parsed again.
std::string ScriptText(const InputScript& script, int decimals) {
  std::string out;
  for (const ScriptCommand& c : script.commands) out += ScriptLine(c, decimals) + "\n";
  return out;
}

InputScriptPlayer::InputScriptPlayer(InputScript script, WorldToScreen worldToScreen)
    : script_(std::move(script)), worldToScreen_(std::move(worldToScreen)) {}

// The first call plays frame 0, as frame_ starts at -1. Commands that need no wait all run in the
// same call, in script order, until one arms a wait or the script ends.
void InputScriptPlayer::Advance(double realDeltaSeconds, InputState& state) {
  ++frame_;
  clock_ += realDeltaSeconds;
  while (!Finished()) {
    if (resume_ == Resume::AtFrame && frame_ < resumeFrame_) return;
    // The tolerance keeps rounding in the summed deltas from delaying a command by a whole frame.
    if (resume_ == Resume::AtTime && clock_ + kTimeEpsilon < resumeTime_) return;
    // Cleared before the step, not after, because Step may arm the next wait.
    resume_ = Resume::Now;
    Step(state);
  }
}

// stage_ must return to 0 here, since the next command reads it to know that it is starting.
void InputScriptPlayer::Finish() {
  ++next_;
  stage_ = 0;
}

// Counts from the frame being played: on frame 5, a wait of 2 resumes on frame 7, and a wait of 0
// goes on within the same Advance.
void InputScriptPlayer::WaitFrames(int frames) {
  resume_ = Resume::AtFrame;
  resumeFrame_ = frame_ + int64_t(frames);  // 64 bits: the longest wait cannot wrap round
}

Vec2 InputScriptPlayer::ToScreen(const ScriptCommand& command, Vec2 point) {
  if (command.screen) return point;
  if (worldToScreen_) return worldToScreen_(point);
  // Without a mapping the point is used as it is, and the error is logged once per player, naming
  // the first command that met it.
  if (!warnedNoCamera_) {
    warnedNoCamera_ = true;
    LogError(Format("{}:{}: world coordinates need a camera; using them as pixels",
                    script_.fileName, command.line));
  }
  return point;
}

// Finds the point at a fraction of the path's length, so speed is even whatever the spacing of the
// points. For (0,0), (3,0), (3,1) the cumulative lengths are 0, 3, 4; fraction 0.875 gives target
// 3.5, halfway along the second segment, so (3, 0.5). Needs dragLengths_ as filled by the first
// stage of the same drag.
Vec2 InputScriptPlayer::DragPoint(const ScriptCommand& command, double fraction) const {
  const std::vector<Vec2>& p = command.points;
  float total = dragLengths_.back();
  // A total of zero means that the points coincide, so the first one will do.
  if (total <= 0 || fraction <= 0) return p.front();
  if (fraction >= 1) return p.back();
  float target = static_cast<float>(fraction) * total;
  for (size_t i = 1; i < p.size(); ++i) {
    if (dragLengths_[i] >= target) {
      float segment = dragLengths_[i] - dragLengths_[i - 1];
      float t = segment > 0 ? (target - dragLengths_[i - 1]) / segment : 0;
      return Lerp(p[i - 1], p[i], t);
    }
  }
  return p.back();
}

// Called only while a command is left, which Advance checks through Finished(). Commands spanning
// frames use stage_ to know where they resume.
void InputScriptPlayer::Step(InputState& state) {
  const ScriptCommand& c = script_.commands[next_];
  switch (c.kind) {
    case ScriptCommandKind::Wait:
      // The first visit arms the wait and the second, after it has run out, moves on. Other
      // commands can then follow on that same frame.
      if (stage_ == 0) {
        stage_ = 1;
        if (c.seconds >= 0) {
          resume_ = Resume::AtTime;
          // clock_ already includes this frame's delta: "wait 0.5s" met at 1.0 resumes on the
          // first frame whose clock reaches 1.5.
          resumeTime_ = clock_ + c.seconds;
        } else {
          WaitFrames(c.frames);
        }
        return;
      }
      Finish();
      return;
    case ScriptCommandKind::Down:
      pointer_ = ToScreen(c, c.points[0]);
      state.Push(InputEvent::MouseDown(pointer_, c.button));
      Finish();
      return;
    case ScriptCommandKind::Move:
      pointer_ = ToScreen(c, c.points[0]);
      state.Push(InputEvent::MouseMove(pointer_));
      Finish();
      return;
    case ScriptCommandKind::Up:
      if (!c.points.empty()) pointer_ = ToScreen(c, c.points[0]);
      state.Push(InputEvent::MouseUp(pointer_, c.button));
      Finish();
      return;
    case ScriptCommandKind::Tap:
    case ScriptCommandKind::Key:
      // Press now, release next frame, and leave a frame so a following press is a new one.
      if (stage_ == 0) {
        if (c.kind == ScriptCommandKind::Tap) {
          pointer_ = ToScreen(c, c.points[0]);
          state.Push(InputEvent::MouseDown(pointer_, 0));
        } else {
          state.Push(InputEvent::KeyDown(c.name));
        }
        stage_ = 1;
        // A tap or key pressed on frame 10 is released on frame 11, and the next command runs on
        // frame 12.
        WaitFrames(1);
        return;
      }
      if (stage_ == 1) {
        state.Push(c.kind == ScriptCommandKind::Tap ? InputEvent::MouseUp(pointer_, 0)
                                                    : InputEvent::KeyUp(c.name));
        stage_ = 2;
        WaitFrames(1);
        return;
      }
      Finish();
      return;
    case ScriptCommandKind::Drag:
      if (stage_ == 0) {
        // Lengths are measured in the script's own coordinates, before any mapping to pixels.
        dragLengths_.assign(1, 0.0f);
        for (size_t i = 1; i < c.points.size(); ++i) {
          dragLengths_.push_back(dragLengths_.back() + Distance(c.points[i - 1], c.points[i]));
        }
        pointer_ = ToScreen(c, c.points.front());
        state.Push(InputEvent::MouseDown(pointer_, 0));
        dragStart_ = clock_;
        dragMoves_ = 0;
        stage_ = 1;
        WaitFrames(1);
        return;
      }
      if (stage_ == 1) {
        // Each visit sends one move, also in a timed drag. "drag 3" pressed on frame 10 moves on
        // 11, 12 and 13 at fractions 1/3, 2/3 and 1, releases on 14 and lets the next command run
        // on 15.
        ++dragMoves_;
        double fraction = 1;
        if (c.seconds >= 0) {
          double elapsed = clock_ - dragStart_;
          // Once the time is up, fraction stays 1, so the last move lands exactly on the final
          // point however uneven the frames were. With 0 seconds this test fails and the division
          // is never reached.
          if (elapsed + kTimeEpsilon < c.seconds) fraction = elapsed / c.seconds;
        } else if (dragMoves_ < c.frames) {
          fraction = static_cast<double>(dragMoves_) / c.frames;
        }
        // The mapping is applied anew on each move, so a result that changes during the drag is
        // taken into account.
        pointer_ = ToScreen(c, DragPoint(c, fraction));
        state.Push(InputEvent::MouseMove(pointer_));
        if (fraction >= 1) stage_ = 2;
        WaitFrames(1);
        return;
      }
      if (stage_ == 2) {
        // Releases at the last pixel position sent, without mapping the point again.
        state.Push(InputEvent::MouseUp(pointer_, 0));
        stage_ = 3;
        WaitFrames(1);
        return;
      }
      Finish();
      return;
    case ScriptCommandKind::Click:
      state.Push(InputEvent::Click(c.name));
      Finish();
      return;
    case ScriptCommandKind::KeyDown:
      state.Push(InputEvent::KeyDown(c.name));
      Finish();
      return;
    case ScriptCommandKind::KeyUp:
      state.Push(InputEvent::KeyUp(c.name));
      Finish();
      return;
    case ScriptCommandKind::Axis:
      state.Push(InputEvent::GamepadAxis(c.name, c.value));
      Finish();
      return;
    case ScriptCommandKind::Touch: {
      // Touch positions do not change pointer_, so a later "up" without a point still uses the
      // mouse position.
      const Vec2 at = ToScreen(c, c.points[0]);
      state.Push(c.name == "began"   ? InputEvent::TouchBegan(c.finger, at)
                 : c.name == "moved" ? InputEvent::TouchMoved(c.finger, at)
                                     : InputEvent::TouchEnded(c.finger, at));
      Finish();
      return;
    }
    case ScriptCommandKind::PadDown:
      state.Push(InputEvent::GamepadDown(c.name));
      Finish();
      return;
    case ScriptCommandKind::PadUp:
      state.Push(InputEvent::GamepadUp(c.name));
      Finish();
      return;
    case ScriptCommandKind::ReleaseAll:
      state.Push(InputEvent::ReleaseAll());
      Finish();
      return;
    case ScriptCommandKind::Quit:
      // The game quits at the end of this frame; nothing after this line is played.
      quitRequested_ = true;
      // Moving past the last command makes Finished() true, which ends the loop in Advance.
      next_ = script_.commands.size();
      return;
  }
}

}  // namespace ink
