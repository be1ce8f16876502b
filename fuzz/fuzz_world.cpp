#include "fuzz/fuzz_world.h"

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>

#include "engine/audio/audio_system.h"
#include "engine/core/log.h"
#include "engine/core/runtime.h"
#include "engine/data/data_set.h"
#include "engine/input/input_system.h"
#include "engine/platform/ads_sdk.h"
#include "engine/platform/consent_sdk.h"
#include "engine/platform/event_sdk.h"
#include "engine/platform/remote_config.h"
#include "engine/platform/review_api.h"
#include "engine/platform/stand_in_clock.h"
#include "engine/render/backend/render_backend.h"
#include "engine/render/render_system.h"
#include "engine/tween/tween_runner.h"
#include "engine/ui/ui_system.h"

#ifndef INKFALL_DEFAULT_DATA_DIR
#define INKFALL_DEFAULT_DATA_DIR "data"
#endif

namespace ink::fuzz {

namespace fs = std::filesystem;

namespace {

// Every entry of `from` linked into `to`, but the folders on the way to `keep`, which are made
// real so that `keep` itself can be written.
void LinkTree(const fs::path& from, const fs::path& to, const fs::path& keep) {
  fs::create_directories(to);
  for (const fs::directory_entry& e : fs::directory_iterator(from)) {
    const fs::path name = e.path().filename();
    auto first = keep.begin();
    if (first != keep.end() && *first == name) {
      fs::path rest;
      for (auto it = std::next(first); it != keep.end(); ++it) rest /= *it;
      if (!rest.empty() && e.is_directory()) {
        LinkTree(e.path(), to / name, rest);
        continue;
      }
      if (rest.empty()) continue;  // the harness's own file
    }
    fs::create_symlink(e.path(), to / name);
  }
  // The folders on the way to `keep` exist even when the shipped data has none.
  if (keep.has_parent_path()) fs::create_directories(to / keep.parent_path());
}

}  // namespace

ScratchDir::ScratchDir(const std::string& prefix) {
  std::string pattern = (fs::temp_directory_path() / (prefix + "XXXXXX")).string();
  if (!mkdtemp(pattern.data())) std::abort();
  path_ = pattern;
}

ScratchDir::~ScratchDir() {
  // Links are removed, never followed: the shipped data they point at stays.
  std::error_code ignored;
  fs::remove_all(path_, ignored);
}

const std::string& LinkedDataDir(std::string_view fileUnderData) {
  static const ScratchDir scratch("inkfall-fuzz-");
  static const std::string dir = [&] {
    SetLogToStderr(false);  // a harness hears thousands of data errors; none is news
    const fs::path data = fs::path(scratch.path()) / "data";
    LinkTree(fs::absolute(INKFALL_DEFAULT_DATA_DIR), data, fs::path(std::string(fileUnderData)));
    return data.string();
  }();
  return dir;
}

void PlaySceneText(std::string_view json, const std::string& dataDir, int frames) {
  nlohmann::json doc;
  std::string error;
  if (!DataSet::ParseJsonText(std::string(json), "fuzz.json", doc, &error)) return;
  // Declared in this order so the runtime (whose render system draws into the backend and
  // whose scenes hold the data's templates) goes first.
  StandInClock::UseVirtual();  // the stand-ins' delays never pass: no answers mid-input
  auto backend = CreateRenderBackend(BackendKind::Null);
  DataSet data(dataDir);
  Runtime rt;
  SetCurrentDataSet(&data);
  if (data.LoadProject(rt).empty()) {
    rt.SetSceneLoader(
        [&](std::string_view, Id scene) { return data.LoadSceneJson(doc, "fuzz.json", scene); });
    rt.AddSystem(std::make_unique<InputSystem>(rt));
    rt.AddSystem(std::make_unique<AudioSystem>(AudioDeviceKind::Null));
    rt.AddSystem(std::make_unique<UiSystem>(rt));
    rt.AddSystem(std::make_unique<TweenRunner>(rt));
    rt.AddSystem(std::make_unique<RenderSystem>(rt, backend.get()));
    if (rt.LoadSceneNow("Fuzz").empty())
      for (int i = 0; i < frames && !rt.quitRequested(); ++i) rt.Frame(1.0 / 60.0);
    rt.Quit();
  }
  // The stand-ins a scene woke post into this runtime's queue: stopped before it goes, as the
  // runner does.
  RemoteConfigService::Instance().Shutdown();
  EventSdk::Instance().Shutdown();
  ReviewApi::Instance().Shutdown();
  AdsSdk::Instance().Shutdown();
  ConsentSdk::Instance().Shutdown();
  SetCurrentDataSet(nullptr);
}

void WriteFile(const std::string& path, const uint8_t* data, size_t size) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(data), std::streamsize(size));
}

}  // namespace ink::fuzz
