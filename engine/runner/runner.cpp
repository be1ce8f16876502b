#include "engine/runner/runner.h"

#include <SDL.h>

#include <chrono>
#include <filesystem>
#include <future>

#include "engine/audio/audio_system.h"
#include "engine/core/format.h"
#include "engine/core/log.h"
#include "engine/input/input_recorder.h"
#include "engine/input/input_system.h"
#include "engine/input/sdl_input.h"
#include "engine/physics/physics_system.h"
#include "engine/platform/ads_sdk.h"
#include "engine/platform/analytics_sink.h"
#include "engine/platform/consent_sdk.h"
#include "engine/platform/cursor.h"
#include "engine/platform/event_sdk.h"
#include "engine/platform/haptics.h"
#include "engine/platform/outside_page_popup.h"
#include "engine/platform/remote_config.h"
#include "engine/platform/review_api.h"
#include "engine/platform/stand_in_clock.h"
#include "engine/platform/url_opener.h"
#include "engine/render/backend/picture_decoder.h"
#include "engine/render/backend/sdl_window_backend.h"
#include "engine/render/camera.h"
#include "engine/render/quality.h"
#include "engine/render/render_system.h"
#include "engine/store/prefs.h"
#include "engine/store/store.h"
#include "engine/tween/tween_runner.h"
#include "engine/ui/focus_system.h"
#include "engine/ui/pointer_target.h"
#include "engine/ui/ui_system.h"

#if __has_include("inkfall_install_paths.h")
#include "inkfall_install_paths.h"
#endif
#ifndef INKFALL_DEFAULT_DATA_DIR
#define INKFALL_DEFAULT_DATA_DIR "data"
#endif

namespace ink {

namespace fs = std::filesystem;

namespace {
// As near the process's start as the runner can see: the static initialisation of the game.
const std::chrono::steady_clock::time_point gProcessStart = std::chrono::steady_clock::now();
std::chrono::steady_clock::time_point ProcessStart() {
  return gProcessStart;
}
}  // namespace

namespace {

// The data folder when --data is not given: the installed one beside the binary
// (BINDIR/../share/inkfall, wherever the prefix is), else the source tree it was built from.
std::string DefaultDataDir() {
#ifdef INKFALL_INSTALLED_DATA_RELATIVE
  if (char* base = SDL_GetBasePath()) {
    fs::path installed = fs::path(base) / INKFALL_INSTALLED_DATA_RELATIVE;
    SDL_free(base);
    std::error_code ec;
    if (fs::exists(installed / "project.json", ec)) return installed.lexically_normal().string();
  }
#endif
  return INKFALL_DEFAULT_DATA_DIR;
}

}  // namespace

Runner::Runner(RunOptions options) : options_(std::move(options)) {}

Runner::~Runner() {
  Quit();
  Cursor::Reset();  // before the window and its video go
  // Pictures still decoding ahead belong to this game's scenes.
  PictureDecoder::Shared().Shutdown();
  // Workers of the stand-ins post into the runtime's queue: stop them before it goes.
  RemoteConfigService::Instance().Shutdown();
  EventSdk::Instance().Shutdown();
  ReviewApi::Instance().Shutdown();
  AdsSdk::Instance().Shutdown();
  ConsentSdk::Instance().Shutdown();
  if (options_.headless) StandInClock::UseReal();
  UrlOpener::SetLaunchEnabled(false);
  if (CurrentDataSet() == data_.get()) SetCurrentDataSet(nullptr);
  Prefs::Use(nullptr);
  // The runtime goes first: its components may still reach the store and the backend.
  runtime_.reset();
  data_.reset();
  store_.reset();
  backend_.reset();
  SetLogFile("");
  SetLogStderrLevel(LogLevel::Info);
  // In-process runs that follow (tests, tools) start from no level again.
  if (options_.quality >= 0) QualitySettings::Reset();
}

std::string Runner::Init() {
  // Headless runs never read SDL's event queue, so Ctrl-C must keep its ordinary meaning.
  if (options_.headless) SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  // Headless, the stand-ins' delays run on frames, not on the wall clock.
  if (options_.headless) StandInClock::UseVirtual();
  // A window nobody can see would run on unwatched; say so before anything else is said.
  if (!options_.headless && !HasVisibleDisplay()) return kNoDisplay;
  // The terminal is the player's: warnings and errors; the log file keeps every line.
  SetLogStderrLevel(options_.verbose ? LogLevel::Info : LogLevel::Warning);
  if (!options_.logFile.empty() && !SetLogFile(options_.logFile))
    return "cannot write the log file " + options_.logFile;

  // Where everything the game writes lives.
  userDir_ = options_.userDir;
  if (userDir_.empty()) {
    char* pref = SDL_GetPrefPath("Inkfall", "Inkfall");
    if (pref) {
      userDir_ = pref;
      SDL_free(pref);
    } else {
      userDir_ = ".inkfall";
    }
  }
  std::error_code ec;
  fs::create_directories(userDir_, ec);
  if (ec) return "cannot create the user folder " + userDir_ + ": " + ec.message();

  if (options_.headless) return InitGame({});
  // The window comes back as the player left it, unless --size says otherwise.
  BackendDef windowDef;
  windowFile_ = (fs::path(userDir_) / kWindowSettingsFile).string();
  std::string windowError;
  window_ = LoadWindowSettings(windowFile_, &windowError);
  if (!windowError.empty()) LogWarning(windowError);
  windowDef.width = options_.sizeGiven ? options_.width : window_.width;
  windowDef.height = options_.sizeGiven ? options_.height : window_.height;
  windowDef.fullscreen = window_.fullscreen;
  if (options_.sizeGiven) {
    window_.width = options_.width;
    window_.height = options_.height;
  }
  // Opening a window and its renderer is most of a launch (about 100 ms under a virtual X
  // server, most of it the graphics driver loading): it runs on a thread of its own while the
  // game loads here. This thread makes no video call until it has the window back.
  std::future<std::unique_ptr<RenderBackend>> opening = std::async(std::launch::async, [windowDef] {
    return CreateRenderBackend(BackendKind::Window, windowDef);
  });
  std::string err = InitGame(windowDef);
  std::unique_ptr<RenderBackend> window = opening.get();
  if (!err.empty()) return err;
  if (!window) return "cannot open a window (is there a display?); try --headless";
  runtime_->GetSystem<RenderSystem>()->SetBackend(window.get());
  backend_ = std::move(window);
  PixelSize size = backend_->Size();
  runtime_->SetScreenSize(size.width, size.height);
  StartGamepads();
  lastCounter_ = SDL_GetPerformanceCounter();
  return {};
}

std::string Runner::InitGame(const BackendDef& windowDef) {
  RuntimeDef def;
  def.seed = options_.seed.value_or(
      options_.headless ? 1u
                        : uint32_t(std::chrono::steady_clock::now().time_since_epoch().count()));
  def.screenWidth = options_.width;
  def.screenHeight = options_.height;
  runtime_ = std::make_unique<Runtime>(def);

  std::string dataDir = options_.dataDir.empty() ? DefaultDataDir() : options_.dataDir;
  data_ = std::make_unique<DataSet>(dataDir);
  Log("Data folder: " + dataDir);
  SetCurrentDataSet(data_.get());
  ProjectSettings project;
  if (std::string err = data_->LoadProject(*runtime_, &project); !err.empty()) return err;
  PhysicsSystem& physics = PhysicsSystem::Of(*runtime_);
  for (auto [a, b] : project.ignoredCollisions) physics.SetLayersCollide(a, b, false);
  data_->Attach(*runtime_);
  if (options_.quality >= 0) {
    // The data's presets, so the level forced is the one the game would ship.
    if (std::string err =
            QualitySettings::LoadPresets(data_->root() + "/" + QualitySettings::kPresetsFile);
        !err.empty())
      LogError(err);
    QualitySettings::ForceLevel(options_.quality);
    Log(Format("Quality level {0} ({1}) forced from the command line", options_.quality,
               QualitySettings::Current().name));
  }

  store_ = Store::Open((fs::path(userDir_) / "progress.db").string());
  Prefs::Use(store_.get());

  SetAnalyticsUserDir(userDir_);
  ConsentSdk::Instance().SetUserDir(userDir_);
  RemoteConfigService::Instance().SetSettingsFile(
      options_.remoteConfig.empty() ? (fs::path(userDir_) / "remote-config.json").string()
                                    : options_.remoteConfig);
  // Outside pages open in the desktop's browser only when someone is there to see them.
  UrlOpener::SetLaunchEnabled(!options_.headless);
  Haptics::SetRumbleEnabled(!options_.headless);

  // Pictures: a window when playing (opening meanwhile, see Init); a software surface when a
  // screenshot is wanted.
  if (!options_.headless) {
    runtime_->SetScreenSize(windowDef.width, windowDef.height);
    backend_ = CreateRenderBackend(BackendKind::Null);
  } else if (!options_.screenshotFile.empty()) {
    BackendDef bd;
    bd.width = options_.width;
    bd.height = options_.height;
    backend_ = CreateRenderBackend(BackendKind::Software, bd);
    if (!backend_) return "cannot create the software renderer";
  } else {
    backend_ = CreateRenderBackend(BackendKind::Null);
  }

  input_ = runtime_->AddSystem(std::make_unique<InputSystem>(*runtime_));
  // Headless runs never open a sound card; a window run without one plays silently.
  runtime_->AddSystem(std::make_unique<AudioSystem>(options_.headless ? AudioDeviceKind::Null
                                                                      : AudioDeviceKind::Default));
  runtime_->AddSystem(std::make_unique<UiSystem>(*runtime_));
  runtime_->AddSystem(std::make_unique<FocusSystem>(*runtime_));
  runtime_->AddSystem(std::make_unique<TweenRunner>(*runtime_));
  runtime_->AddSystem(std::make_unique<RenderSystem>(*runtime_, backend_.get()));

  if (!options_.recordFile.empty()) {
    recordOut_.open(options_.recordFile, std::ios::binary | std::ios::trunc);
    if (!recordOut_) return options_.recordFile + ": cannot write the input record";
    recorder_ = std::make_unique<InputRecorder>(recordOut_, runtime_->screenWidth(),
                                                runtime_->screenHeight());
    input_->Record(recorder_.get());
  }
  if (!options_.inputScript.empty()) {
    InputScriptResult script = LoadInputScript(options_.inputScript);
    if (!script.ok()) return script.error;
    Runtime* rt = runtime_.get();
    input_->PlayScript(std::move(*script.script), [rt](Vec2 world) {
      if (Camera* cam = Camera::main()) return cam->WorldToScreenPoint({world, 0}).xy();
      return Camera::WorldToScreen(world, {}, 5, rt->screenWidth(), rt->screenHeight());
    });
  }

  fallbackScene_ = project.fallbackScene.empty() ? project.firstScene : project.fallbackScene;
  std::string scene = options_.scene.empty() ? project.firstScene : options_.scene;
  if (std::string err = runtime_->LoadSceneNow(scene); !err.empty()) return err;
  failuresAnswered_ = runtime_->sceneLoadFailures();
  // The window is still opening: the first scene's pictures are asked of the decoders
  // meanwhile, so its first frame only has to show them.
  if (!options_.headless)
    runtime_->GetSystem<RenderSystem>()->Prepare(
        false, std::chrono::steady_clock::now() + std::chrono::milliseconds(20));
  return {};
}

void Runner::PumpEvents() {
  if (options_.headless) return;
  SDL_Event e;
  PixelSize size = backend_->Size();
  while (SDL_PollEvent(&e)) {
    if (e.type == SDL_QUIT) {
      stop_ = true;
      continue;
    }
    if (e.type == SDL_WINDOWEVENT && e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) {
      size = backend_->Size();
      runtime_->SetScreenSize(size.width, size.height);
      NoteWindow(false);
    }
    TranslateSdlEvent(e, size.height, input_->state());
  }
}

void Runner::ToggleFullscreen() {
  if (!backend_ || backend_->Kind() != BackendKind::Window) return;
  static_cast<SdlWindowBackend*>(backend_.get())->ToggleFullscreen();
  NoteWindow(true);
}

void Runner::NoteWindow(bool save) {
  if (windowFile_.empty() || !backend_ || backend_->Kind() != BackendKind::Window) return;
  SDL_Window* w = static_cast<SdlWindowBackend*>(backend_.get())->window();
  window_.fullscreen = (SDL_GetWindowFlags(w) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
  // The size to come back to is the windowed one: fullscreen keeps the last of those.
  if (!window_.fullscreen) SDL_GetWindowSize(w, &window_.width, &window_.height);
  if (save) SaveWindowSettings(windowFile_, window_);
}

void Runner::TakeScreenshotIfDue() {
  if (screenshotTaken_ || options_.screenshotFile.empty() || frame_ != options_.screenshotFrame)
    return;
  screenshotTaken_ = true;
  if (backend_ && backend_->SavePng(options_.screenshotFile)) {
    Log("Screenshot saved to " + options_.screenshotFile);
    return;
  }
  Stop("cannot save the screenshot " + options_.screenshotFile);
}

void Runner::Stop(std::string error) {
  LogError(error);
  error_ = std::move(error);
  exitStatus_ = 1;
  stop_ = true;
}

bool Runner::Step() {
  if (stop_ || !runtime_) return false;
  using Clock = std::chrono::steady_clock;
  const Clock::time_point start = Clock::now();
  PumpEvents();
  lastStep_ = {};
  lastStep_.events = std::chrono::duration<double>(Clock::now() - start).count();
  double dt = kHeadlessFrame;
  if (!options_.headless) {
    uint64_t now = SDL_GetPerformanceCounter();
    dt = double(now - lastCounter_) / double(SDL_GetPerformanceFrequency());
    lastCounter_ = now;
    dt = std::clamp(dt, 0.0, 0.1);
  } else {
    // The stand-ins answer at the frame their delay ends in, the same frame on every run: what
    // the last frame started is done before the clock moves, and what comes due with the move
    // is done before the frame. Settle runs their quick tasks right here, on this thread.
    StandInClock::Settle(kStandInPatience);
    StandInClock::Advance(dt);
    StandInClock::Settle(kStandInPatience);
  }
  runtime_->Frame(dt);
  if (runtime_->sceneLoadFailures() != failuresAnswered_) AnswerFailedLoad();
  ++frame_;
  // A page the desktop could not open is shown to the player with its address.
  for (const std::string& url : UrlOpener::TakeFailures()) OutsidePagePopup::Show(url);
  // F11 is read from the frame's input, so a scripted key toggles like a real one.
  if (!options_.headless && input_->state().KeyDown("f11")) ToggleFullscreen();
  TakeScreenshotIfDue();
  if (backend_) backend_->EndFrame();
  const Runtime::FrameCost& frame = runtime_->lastFrameCost();
  lastStep_.physics = frame.physics;
  lastStep_.draw = frame.draw;
  lastStep_.update = frame.whole - frame.physics - frame.draw;
  if (backend_ && backend_->Kind() == BackendKind::Window) {
    const BackendStats& stats = backend_->Stats();
    lastStep_.flush = stats.lastFlushSeconds;
    lastStep_.wait = stats.lastWaitSeconds;
    lastStep_.present = stats.lastPresentSeconds;
  }
  lastStep_.whole = std::chrono::duration<double>(Clock::now() - start).count();
  if (frame_ == 1)
    Log(Format("First frame drawn {0} ms after start",
               std::lround(std::chrono::duration<double, std::milli>(
                               std::chrono::steady_clock::now() - ProcessStart())
                               .count())));
  if (runtime_->quitRequested() || input_->scriptQuitRequested()) stop_ = true;
  if (options_.frames >= 0 && frame_ >= options_.frames) stop_ = true;
  return !stop_;
}

void Runner::AnswerFailedLoad() {
  failuresAnswered_ = runtime_->sceneLoadFailures();
  const std::optional<SceneLoadFailure>& failed = runtime_->lastSceneLoadFailure();
  if (failed && failed->scene != fallbackScene_) {
    // No dead end: the player lands where every scene can be reached from, and that scene may
    // take the failure to say what happened.
    Log(Format("Back to \"{0}\", as \"{1}\" did not load", fallbackScene_, failed->scene));
    const bool landed = runtime_->LoadSceneNow(fallbackScene_).empty();
    failuresAnswered_ = runtime_->sceneLoadFailures();
    if (landed) return;
  }
  // The way out is itself broken: stop with the line that says why (logged already).
  const std::optional<SceneLoadFailure>& last = runtime_->lastSceneLoadFailure();
  error_ = last ? Format("scene \"{0}\" not loaded: {1}", last->scene, last->error)
                : std::string("a scene did not load");
  exitStatus_ = 1;
  stop_ = true;
}

int Runner::Run() {
  while (Step()) {
  }
  // A screenshot asked for is part of what the run promised.
  if (exitStatus_ == 0 && !options_.screenshotFile.empty() && !screenshotTaken_)
    Stop(Format("the run ended at frame {0}, before the screenshot frame {1}", frame_,
                options_.screenshotFrame));
  Quit();
  return exitStatus_;
}

void Runner::Quit() {
  if (quitDone_ || !runtime_) return;
  quitDone_ = true;
  NoteWindow(true);
  runtime_->Quit();
  if (recorder_) {
    input_->Record(nullptr);
    recorder_->Finish();
    if (recordOut_)
      Log(Format("Input recorded to {0} ({1} frames)", options_.recordFile, recorder_->frames()));
    else
      LogError(options_.recordFile + ": the input record could not be written in full");
  }
}

}  // namespace ink
