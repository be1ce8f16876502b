#pragma once
// What the data harnesses share: a fresh runtime with the game's systems (no window, no sound,
// no saved progress on disk) over a copy of the shipped data folder that links to the real
// files, so a harness can put one file of its own into it. Game thread only; one at a time.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace ink::fuzz {

// A folder of its own in the temp directory, named `prefix` and six random characters, and
// removed with all it holds when its owner goes. Held in a static, it lasts the process and
// goes at a normal exit (the replay driver's return, libFuzzer's exit after -runs or
// -max_total_time); a crash, a timeout or an interrupt leaves it, as it leaves the input.
class ScratchDir {
 public:
  explicit ScratchDir(const std::string& prefix);
  ~ScratchDir();
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

// The data folder the game was built with, linked into a scratch folder made once a process;
// `fileUnderData` (such as "templates/fuzz.json") is left free for the harness to write.
const std::string& LinkedDataDir(std::string_view fileUnderData);

// Loads the scene held in `json` (a whole scene file's text) into a fresh runtime over
// `dataDir` and plays `frames` headless frames of it; whatever it finds wrong is a log line.
void PlaySceneText(std::string_view json, const std::string& dataDir, int frames);

// Writes bytes to a file, replacing it.
void WriteFile(const std::string& path, const uint8_t* data, size_t size);

}  // namespace ink::fuzz
