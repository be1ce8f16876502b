/*
 * Reads the arguments left to right into RunOptions and stops at the first bad one, returning its
 * message. Fields set before that point keep their new values, so the options are complete only
 * when the result is empty. A repeated option overwrites the earlier one, and asking for help does
 * not end the parsing. Limits on a single value are checked as it is read; the one rule between
 * two options waits until the end.
 */
#include "engine/runner/run_options.h"

#include <cctype>
#include <cerrno>
#include <cstdlib>

#include "engine/core/format.h"

namespace ink {

const char* UsageText() {
  return "usage: inkfall [--headless] [--scene NAME] [--data DIR] [--user-dir DIR]\n"
         "               [--remote-config FILE] [--seed N] [--input FILE] [--record FILE]\n"
         "               [--frames N] [--screenshot FILE@FRAME] [--log FILE] [--size WxH]\n"
         "               [--quality N] [--verbose]\n";
}

namespace {
// A whole decimal number and nothing else; false for one beyond the long range too.
bool ParseLong(const std::string& s, long& out) {
  // strtol would skip leading spaces and accept a plus sign, so the first character is checked
  // here. A lone "-" passes this test but fails below, as strtol then leaves `end` at the start.
  if (s.empty() || !(std::isdigit(static_cast<unsigned char>(s[0])) || s[0] == '-')) return false;
  char* end = nullptr;
  // strtol sets errno on overflow but does not clear it on success, so an old ERANGE would reject
  // a good number.
  errno = 0;
  long v = std::strtol(s.c_str(), &end, 10);
  if (*end != '\0' || errno == ERANGE) return false;
  out = v;
  return true;
}

// Frame numbers: a year of play at 60 frames a second is far inside.
constexpr long kMaxFrames = 2147483647;
}  // namespace

std::string ParseCommandLine(const std::vector<std::string>& args, RunOptions& o) {
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    // Moves `i` onto the value, so the loop does not read it as an option. The next argument is
    // taken whatever it looks like: "--scene --headless" names a scene "--headless".
    auto value = [&](std::string& out) -> bool {
      if (i + 1 >= args.size() || args[i + 1].empty()) return false;
      out = args[++i];
      return true;
    };
    std::string v;
    if (a == "--headless") {
      o.headless = true;
    } else if (a == "--verbose" || a == "-v") {
      o.verbose = true;
    } else if (a == "--help" || a == "-h") {
      o.help = true;
    } else if (a == "--scene") {
      if (!value(o.scene)) return "--scene needs a scene name";
    } else if (a == "--data") {
      if (!value(o.dataDir)) return "--data needs a folder";
    } else if (a == "--user-dir") {
      if (!value(o.userDir)) return "--user-dir needs a folder";
    } else if (a == "--remote-config") {
      if (!value(o.remoteConfig)) return "--remote-config needs a file";
    } else if (a == "--input") {
      if (!value(o.inputScript)) return "--input needs a file";
    } else if (a == "--record") {
      if (!value(o.recordFile)) return "--record needs a file";
    } else if (a == "--log") {
      if (!value(o.logFile)) return "--log needs a file";
    } else if (a == "--seed") {
      long n;
      // The order matters: `n` is set only once ParseLong succeeds, and the short circuit keeps it
      // from being read before that.
      if (!value(v) || !ParseLong(v, n) || n < 0 || n > 0xFFFFFFFFl)
        return "--seed needs a number from 0 to 4294967295";
      o.seed = uint32_t(n);
    } else if (a == "--frames") {
      long n;
      if (!value(v) || !ParseLong(v, n) || n < 0 || n > kMaxFrames)
        return "--frames needs a count of frames from 0 to 2147483647";
      o.frames = n;
    } else if (a == "--screenshot") {
      size_t at;
      long n;
      if (!value(v) || (at = v.rfind('@')) == std::string::npos || at == 0 ||
          !ParseLong(v.substr(at + 1), n) || n < 1 || n > kMaxFrames)
        return "--screenshot needs FILE@FRAME with a frame from 1 to 2147483647, e.g. "
               "shot.png@120";
      o.screenshotFile = v.substr(0, at);
      o.screenshotFrame = n;
    } else if (a == "--size") {
      size_t x;
      long w, h;
      // Splits at the first x, and ParseLong refuses leftovers: "1280x720" passes, "1280x720x2"
      // does not. Each side must be from 64 to 8192.
      if (!value(v) || (x = v.find('x')) == std::string::npos || !ParseLong(v.substr(0, x), w) ||
          !ParseLong(v.substr(x + 1), h) || w < 64 || h < 64 || w > 8192 || h > 8192)
        return "--size needs WIDTHxHEIGHT in pixels, e.g. 1280x720";
      o.width = int(w);
      o.height = int(h);
      o.sizeGiven = true;
    } else if (a == "--quality") {
      long n;
      if (!value(v) || !ParseLong(v, n) || n < 0 || n > 2)
        return "--quality needs a level: 0 (low), 1 or 2 (high)";
      o.quality = int(n);
    } else {
      return "unknown option \"" + a + "\"";
    }
  }
  // Checked after the loop so the two options may come in either order. Equal numbers pass,
  // because the runner takes the screenshot before it tests the frame limit; the default of -1
  // frames sets no limit.
  if (o.screenshotFrame > 0 && o.frames >= 0 && o.screenshotFrame > o.frames)
    return Format("--screenshot frame {0} never comes: the run stops after frame {1} (--frames)",
                  o.screenshotFrame, o.frames);
  return {};
}

}  // namespace ink
