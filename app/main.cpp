// inkfall: the game. Everything is in the engine's runner and the game's components; this
// only reads the command line.
#include <cstdio>
#include <string>
#include <vector>

#include "engine/runner/runner.h"

int main(int argc, char** argv) {
  ink::RunOptions options;
  std::vector<std::string> args(argv + 1, argv + argc);
  if (std::string err = ink::ParseCommandLine(args, options); !err.empty()) {
    std::fprintf(stderr, "inkfall: %s\n%s", err.c_str(), ink::UsageText());
    return 2;
  }
  if (options.help) {
    std::printf("%s", ink::UsageText());
    return 0;
  }
  ink::Runner runner(options);
  if (std::string err = runner.Init(); !err.empty()) {
    std::fprintf(stderr, "inkfall: %s\n", err.c_str());
    return 1;
  }
  const int status = runner.Run();
  if (!runner.error().empty()) std::fprintf(stderr, "inkfall: %s\n", runner.error().c_str());
  return status;
}
