// The game in a real window, at the menu or playing one level's stored solution to its
// outcome: its resident memory at the end, and the slowest frame. What the memory is made of
// is found by running it again with parts left out (the software renderer, no sound device)
// or under a heap profiler.
//   level_window [--data DIR] [--frames N]                          the menu
//   level_window --mode NAME [--data DIR] [--scene NAME] [--frames N] LEVEL
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/core/log.h"
#include "engine/input/input_script.h"
#include "engine/runner/run_options.h"
#include "engine/runner/runner.h"
#include "game/level_tools/level_mode.h"
#include "game/level_tools/level_scripts.h"
#include "game/level_tools/level_session.h"
#include "game/level_tools/tool_args.h"

namespace {

// Measures the game's memory and frame times while it runs in a real window. Without a mode, main
// goes to Menu, which runs the game on a throwaway user folder and a small input script. With one,
// it plays a level's stored solution in a LevelSession, keeps stepping after the outcome, and
// lists the slowest frames by phase. Both paths end in Report, which has to run while the game
// object is still alive, since it reads the memory of this very process.
constexpr const char* kTool = "level_window";
const char* kUsage =
    "usage: level_window [--mode NAME LEVEL] [--data DIR] [--scene NAME] [--frames N]\n"
    "  Runs the game in a real window (it needs a display) and prints its resident memory\n"
    "  (VmRSS: private memory, mapped files, shared memory) and the most it held (VmHWM), in\n"
    "  MB, at the end. Without --mode: the menu,\n"
    "  after the privacy notice is accepted. With it: LEVEL's stored solution played to its\n"
    "  outcome, the win panel included, and the level's five slowest frames in ms (a paced\n"
    "  window frame takes 16.7 ms; a longer one is a stall), each split into its phases: events,\n"
    "  update (game code), physics, draw, flush (handing the drawing to the renderer), wait\n"
    "  (our pacing) and present (the display's, vsync included).\n"
    "  --frames N      frames to run: at the menu in all (default 600), after a level's outcome\n"
    "                  (default 120)\n"
    "  --phases FILE   every frame of the level and its phases, in ms, as CSV\n";

// Sizes in MB. A figure stays 0 when its line is not found in the status file.
struct Resident {
  double rssMB = 0, peakMB = 0;
  double anonMB = 0, fileMB = 0, shmemMB = 0;  // what VmRSS is made of
};

// Scans the process's status file for five labels. rfind with position 0 tests for a prefix, and
// the number added to c_str() is the label's length, so a new label needs its own offset. strtod
// skips the blanks and stops at the unit. The kernel gives kB, hence the division: 204800 kB comes
// out as 200 MB.
Resident ReadResident() {
  Resident r;
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("VmRSS:", 0) == 0) r.rssMB = std::strtod(line.c_str() + 6, nullptr) / 1024;
    if (line.rfind("VmHWM:", 0) == 0) r.peakMB = std::strtod(line.c_str() + 6, nullptr) / 1024;
    if (line.rfind("RssAnon:", 0) == 0) r.anonMB = std::strtod(line.c_str() + 8, nullptr) / 1024;
    if (line.rfind("RssFile:", 0) == 0) r.fileMB = std::strtod(line.c_str() + 8, nullptr) / 1024;
    if (line.rfind("RssShmem:", 0) == 0) r.shmemMB = std::strtod(line.c_str() + 9, nullptr) / 1024;
  }
  return r;
}

// Prints the memory of the process at the moment of the call and returns 0, which the callers use
// as their exit status.
int Report(const std::string& where) {
  const Resident r = ReadResident();
  std::printf(
      "%s: resident %.1f MB (%.1f MB heap and other private memory, %.1f MB mapped files such as "
      "libraries, %.1f MB shared), at most %.1f MB\n",
      where.c_str(), r.rssMB, r.anonMB, r.fileMB, r.shmemMB, r.peakMB);
  return 0;
}

// Runs the menu to the given frame and reports its memory. The process id in the folder name keeps
// two runs at the same time from sharing a user folder. The status stays 1 unless the frame is
// reached and Report is called.
int Menu(const std::string& dataDir, long frames) {
  namespace fs = std::filesystem;
  const fs::path userDir =
      fs::temp_directory_path() / ("inkfall-level-memory-" + std::to_string(::getpid()));
  // Sits beside the user folder, not inside it, so it has to be removed separately at the end.
  const fs::path script = userDir.string() + ".input";
  // The stream is a temporary, so the file is flushed and closed at the end of this statement,
  // before the runner is given its path.
  std::ofstream(script) << "wait 170\nclick Canvas/PrivacyNotice/Card/Accept\n";
  ink::RunOptions options;
  options.dataDir = dataDir;
  options.userDir = userDir.string();
  options.inputScript = script.string();
  options.seed = 1;
  int status = 1;
  {
    // The inner block destroys the runner before the clean-up below deletes the user folder it was
    // given.
    ink::Runner runner(options);
    if (std::string err = runner.Init(); !err.empty()) {
      std::fprintf(stderr, "%s: %s\n", kTool, err.c_str());
    } else if (!runner.StepUntil([&] { return runner.frame() >= frames; }, frames + 1)) {
      std::fprintf(stderr, "%s: the game stopped before frame %ld\n", kTool, frames);
    } else {
      status = Report("menu, frame " + std::to_string(frames));
    }
  }
  // With an error code the removals report failure through it instead of throwing, and a failed
  // clean-up leaves the status as it is.
  std::error_code ec;
  fs::remove(script, ec);
  fs::remove_all(userDir, ec);
  return status;
}

}  // namespace

// One frame's phases in ms, as a CSV row or a note after its time.
std::string Phases(const ink::Runner::StepCost& c, bool csv) {
  char text[200];
  // Both formats take the same eight values in the same order, so a phase added to one must be
  // added to the other and to the CSV header in main. The costs are in seconds; 1e3 makes them ms.
  std::snprintf(text, sizeof text,
                csv ? "%.2f,%.2f,%.2f,%.2f,%.2f,%.2f,%.2f,%.2f"
                    : "events %.1f, update %.1f, physics %.1f, draw %.1f, flush %.1f, wait %.1f, "
                      "present %.1f of %.1f",
                c.events * 1e3, c.update * 1e3, c.physics * 1e3, c.draw * 1e3, c.flush * 1e3,
                c.wait * 1e3, c.present * 1e3, c.whole * 1e3);
  return text;
}

int main(int argc, char** argv) {
  // -1 means the option was not given, because the default depends on the path taken: 600 frames
  // for the menu, 120 after a level.
  long frames = -1;
  std::string phasesFile;
  const std::vector<ink::ToolOption> own{
      {"--frames", true,
       [&](const std::string& v) {
         int n = 0;
         if (!ink::ParseWhole(v, 1, 100000, n))
           return std::string("--frames needs a number from 1 to 100000");
         frames = n;
         return std::string();
       }},
      {"--phases", true, [&](const std::string& v) {
         phasesFile = v;
         return std::string();
       }}};
  // Parses the arguments directly instead of through StartTool, because here a missing mode is a
  // valid request for the menu.
  const ink::ToolCommandLine cl = ink::ParseToolArgs(argc, argv, own, INKFALL_DEFAULT_DATA_DIR);
  if (cl.help) {
    std::printf("%s", ink::ToolUsage(kUsage).c_str());
    return 0;
  }
  if (!cl.error.empty()) return ink::ToolUsageError(kTool, kUsage, cl.error);
  ink::SetLogToStderr(false);
  if (cl.modeName.empty()) {
    if (!cl.words.empty()) return ink::ToolUsageError(kTool, kUsage, "a level needs --mode");
    return Menu(cl.dataDir, frames < 0 ? 600 : frames);
  }
  std::string err;
  const ink::LevelMode* mode = ink::ToolMode(cl, err);
  if (!mode) return ink::ToolUsageError(kTool, kUsage, err);
  if (cl.words.size() != 1) return ink::ToolUsageError(kTool, kUsage, "name one level");
  ink::LevelSelection selection;
  if (err = ink::ToolSelection(*mode, cl, cl.words, selection); !err.empty())
    return ink::ToolUsageError(kTool, kUsage, err);
  const std::vector<ink::LevelEntry> levels =
      ink::ReadCampaign(*mode, selection).Selected(selection);
  // An entry without a positive level number counts as not listed, and is refused before a window
  // is opened.
  if (levels.empty() || levels.front().levelNumber <= 0)
    return ink::ToolUsageError(kTool, kUsage, cl.words.front() + " is not a listed level");
  const ink::LevelEntry& level = levels.front();
  // Loaded before the session starts, so a missing or broken solution ends the run without a
  // window.
  ink::InputScriptResult script = ink::LoadInputScript(ink::SolutionFile(selection.dataDir, level));
  if (!script.ok()) {
    std::fprintf(stderr, "%s: %s\n", kTool, script.error.c_str());
    return 1;
  }
  ink::SessionDef def = mode->DefaultSession();
  def.dataDir = selection.dataDir;
  if (!cl.sceneName.empty()) def.sceneName = cl.sceneName;
  def.window = true;
  def.timeFrames = true;
  ink::LevelSession session(*mode, def);
  if (err = session.Init(); !err.empty()) {
    std::fprintf(stderr, "%s: %s\n", kTool, err.c_str());
    return 1;
  }
  ink::AttemptResult r = session.Play(level, *script.script);
  if (!r.error.empty()) {
    std::fprintf(stderr, "%s: %s\n", kTool, r.error.c_str());
    return 1;
  }
  // Play has returned with the frames up to the outcome; the ones stepped here are timed and added
  // to the same lists, so they can appear among the slowest too.
  const long after = frames < 0 ? 120 : frames;
  for (long i = 0; i < after; ++i) {
    const auto start = std::chrono::steady_clock::now();
    // A step that returns false ends the loop and is not recorded.
    if (!session.runner().Step()) break;
    r.frameSeconds.push_back(
        std::chrono::duration<float>(std::chrono::steady_clock::now() - start).count());
    // Has to be pushed together with the time above: the code below uses one index for both lists.
    r.frameCosts.push_back(session.runner().lastStep());
  }
  if (!phasesFile.empty()) {
    std::ofstream out(phasesFile);
    out << "frame,ms,events,update,physics,draw,flush,wait,present,step\n";
    // Index 0 is the level's frame 2, because frame 1 has no entry; hence i + 2 here and size() +
    // 1 for the frame total further down.
    for (size_t i = 0; i < r.frameSeconds.size(); ++i)
      out << i + 2 << ',' << r.frameSeconds[i] * 1e3f << ',' << Phases(r.frameCosts[i], true)
          << '\n';
    // Checked after the writing, so a file that could not be opened is noticed here as well. It
    // prints a message but does not change the exit status.
    if (!out) std::fprintf(stderr, "%s: cannot write %s\n", kTool, phasesFile.c_str());
  }
  // The five slowest, with their frame numbers (the level's first frame is 1) and phases.
  std::vector<size_t> order(r.frameSeconds.size());
  // Sorts indices and leaves the times in place, so the frame number and the phases can still be
  // looked up.
  for (size_t i = 0; i < order.size(); ++i) order[i] = i;
  // Fewer than five frames may have been recorded, and partial_sort must not be given a middle
  // beyond the end.
  const size_t shown = std::min<size_t>(5, order.size());
  std::partial_sort(order.begin(), order.begin() + long(shown), order.end(),
                    [&](size_t a, size_t b) { return r.frameSeconds[a] > r.frameSeconds[b]; });
  std::string slowest;
  for (size_t k = 0; k < shown; ++k) {
    char one[64];
    std::snprintf(one, sizeof one,
                  "\n  %.1f ms at frame %zu: ", double(r.frameSeconds[order[k]]) * 1e3,
                  order[k] + 2);
    slowest += one + Phases(r.frameCosts[order[k]], false);
  }
  char where[200];
  std::snprintf(where, sizeof where, "%s %s, %s at %.2f s, %zu frames", mode->Name(),
                cl.words.front().c_str(), ink::OutcomeName(r.outcome), r.seconds,
                r.frameSeconds.size() + 1);
  // The session is still in scope, so the figures include the running game.
  const int status = Report(where);
  std::printf("slowest:%s\n", slowest.c_str());
  return status;
}
