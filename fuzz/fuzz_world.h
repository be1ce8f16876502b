#pragma once
// What the data harnesses share: a fresh runtime with the game's systems (no window, no sound,
// no saved progress on disk) over a copy of the shipped data folder that links to the real
// files, so a harness can put one file of its own into it. Game thread only; one at a time.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace ink::fuzz {

// The data folder the game was built with, linked into a temporary folder made once a process;
// `fileUnderData` (such as "templates/fuzz.json") is left free for the harness to write.
const std::string& LinkedDataDir(std::string_view fileUnderData);

// Loads the scene held in `json` (a whole scene file's text) into a fresh runtime over
// `dataDir` and plays `frames` headless frames of it; whatever it finds wrong is a log line.
void PlaySceneText(std::string_view json, const std::string& dataDir, int frames);

// Writes bytes to a file, replacing it.
void WriteFile(const std::string& path, const uint8_t* data, size_t size);

}  // namespace ink::fuzz
