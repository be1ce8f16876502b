#pragma once
// The include rules of the source tree, read from the files themselves.
//
// Layers: app uses game, game uses engine, never the other way; nothing shipped (engine, game,
// app) includes tools, tests or bench. Inside engine every module sits on a floor and includes
// only modules on floors below its own (same-floor pairs only where listed in kSameFloorUses).
// A module that sits on no floor is a problem too, so a new module gets its floor on purpose.
#include <filesystem>
#include <string>
#include <vector>

namespace ink::source {

struct IncludeProblem {
  std::string file;  // relative to the root, "engine/render/particle_system.cpp"
  int line = 0;      // 1-based
  std::string include;
  std::string why;
  std::string Text() const { return file + ":" + std::to_string(line) + ": " + why; }
};

// -1 when the module is on no floor.
int EngineFloor(const std::string& module);

// Every include in engine/, game/ and app/ under root that breaks a rule.
std::vector<IncludeProblem> LayeringProblems(const std::filesystem::path& root);

}  // namespace ink::source
