// Renders every sounds/*.json of the data folder to a .wav beside it.
//   sound_synth DATA_DIR
//   sound_synth --in DIR --out DIR
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/audio/synth.h"

namespace fs = std::filesystem;

// Turns a folder of JSON sound definitions into .wav files, written to the same folder or another
// one. The arguments settle the two folders, the definitions are gathered and sorted, and then
// each is loaded, rendered and written in turn. A sound that fails is reported and counted, and
// the rest still go through; the exit status is 1 if there was such a failure.
int main(int argc, char** argv) {
  std::string in, out;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    // An --in or --out as the last word has no value, so it falls through to the usage message.
    if ((arg == "--in" || arg == "--out") && i + 1 < argc) {
      (arg == "--in" ? in : out) = argv[++i];
    } else if (arg[0] != '-' && in.empty()) {
      in = out = (fs::path(arg) / "sounds").string();
    } else {
      std::fprintf(stderr, "usage: sound_synth DATA_DIR | --in DIR --out DIR\n");
      return 2;
    }
  }
  // Giving one folder is enough: the other takes the same value.
  if (in.empty()) in = out;
  if (out.empty()) out = in;
  std::error_code ec;
  if (in.empty() || !fs::is_directory(in, ec)) {
    std::fprintf(stderr, "sound_synth: %s: not a folder of sounds\n", in.c_str());
    return 2;
  }
  fs::create_directories(out, ec);

  std::vector<fs::path> files;
  for (const auto& entry : fs::directory_iterator(in, ec))
    if (entry.path().extension() == ".json") files.push_back(entry.path());
  // Directory iteration has no fixed order; sorting makes the output the same from run to run.
  std::sort(files.begin(), files.end());

  int failures = 0;
  for (const fs::path& file : files) {
    ink::SoundDef def;
    std::string error = ink::LoadSoundDef(file.string(), &def);
    if (error.empty()) {
      const auto wav = (fs::path(out) / file.stem()).string() + ".wav";
      error = ink::WriteWav(wav, ink::Render(def), def.sampleRate);
      if (error.empty()) std::printf("%s\n", wav.c_str());
    }
    if (!error.empty()) {
      std::fprintf(stderr, "%s\n", error.c_str());
      ++failures;
    }
  }
  return failures ? 1 : 0;
}
