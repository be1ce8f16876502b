// The device and screen utilities: the quality choice from memory, the connection popup and
// its check interval, the network settings program, the screen walls, the camera fit and the
// pause behind full-screen panels; and the device layer under them.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "engine/core/log.h"
#include "engine/core/runtime.h"
#include "engine/input/input_system.h"
#include "engine/physics/collider_2d.h"
#include "engine/platform/analytics_sink.h"
#include "engine/platform/device_info.h"
#include "engine/platform/device_memory.h"
#include "engine/platform/event_sdk.h"
#include "engine/platform/review_api.h"
#include "engine/platform/url_opener.h"
#include "engine/render/camera.h"
#include "engine/render/quality.h"
#include "engine/render/sprite_renderer.h"
#include "engine/store/prefs.h"
#include "game/dts/game_manager_dts.h"
#include "game/services/analytics_connection.h"
#include "game/shell/on_off_screen_script.h"
#include "game/shell/pause_panel.h"
#include "game/shell/quailty_setting_script.h"
#include "game/shell/resolution_adjust.h"
#include "game/shell/screen_border.h"
#include "game/shell/wifi_checker.h"
#include "tests/support/files.h"

namespace ink {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr double kFrame = 1.0 / 60.0;

// A file that does not exist gives an empty list, so a caller can poll for output that has not
// been written yet.
std::vector<std::string> ReadLines(const fs::path& path) {
  std::ifstream in(path);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

class DeviceUtilsTest : public ::testing::Test {
 protected:
  // Overrides, quality level, singletons and time scale are static and outlive a test, so each
  // test clears them before it begins.
  void SetUp() override {
    Prefs::Use(store.get());
    DeviceInfo::ClearOverride();
    DeviceMemory::ClearOverride();
    QualitySettings::Reset();
    WiFiChecker::Instance.Reset();
    GameManagerDTS::instance.Reset();
    Time::SetTimeScale(1);
  }
  // The event service goes first because its own thread may still write records; the folder and
  // clock it works with are changed only after it has stopped.
  void TearDown() override {
    EventSdk::Instance().Shutdown();
    DeviceInfo::ClearOverride();
    DeviceMemory::ClearOverride();
    QualitySettings::Reset();
    SetAnalyticsUserDir("");
    SetAnalyticsClock({});
    Prefs::Use(nullptr);
  }
  void Frames(int n) {
    for (int i = 0; i < n; ++i) rt.Frame(kFrame);
  }
  // The orthographic size is half the height of the view in world units: a size of 5 shows 10
  // units from bottom to top.
  Object& MainCamera(Vec3 position, float size) {
    Object& o = rt.CreateObject("Main Camera");
    o.SetTag("MainCamera");
    o.transform().SetPosition(position);
    o.AddComponent<Camera>()->orthographicSize = size;
    return o;
  }

  std::unique_ptr<Store> store = Store::Open(":memory:");
  Runtime rt;
};

// ---------------------------------------------------------------- quality from memory

struct MemoryCase {
  // Counted in units of 1024 * 1024 bytes, as the test multiplies it out.
  int megabytes;
  int level;
  const char* event;
};

TEST_F(DeviceUtilsTest, MemorySizePicksTheQualityLevelAndReportsItFirst) {
  const ScratchDir root("device");
  // The pairs stand on both sides of each limit: 2000 is still level 0 and 2001 is level 1, 3000
  // is still level 1 and 3001 is level 2.
  for (const MemoryCase& c : std::vector<MemoryCase>{{512, 0, "Lowquality"},
                                                     {2000, 0, "Lowquality"},
                                                     {2001, 1, "Medquality"},
                                                     {3000, 1, "Medquality"},
                                                     {3001, 2, "Highquality"},
                                                     {16000, 2, "Highquality"}}) {
    SCOPED_TRACE(c.megabytes);
    // A folder for each case keeps its event file apart, so the count of quality events below
    // starts from nothing.
    fs::path dir = root / std::to_string(c.megabytes);
    SetAnalyticsUserDir(dir.string());
    QualitySettings::Reset();
    // The record's time is taken as the event is written: what level was set by then? Only
    // the game thread's records count: the event service also writes from its own thread
    // (its start-up check), where the quality level is not ours to read.
    std::atomic<int> levelWhenReported{-2};
    const std::thread::id gameThread = std::this_thread::get_id();
    // The clock holds a reference to a local of this loop pass, so it has to be replaced before
    // the pass ends. The starting -2 differs from the -1 of an unset level, so a clock that was
    // never asked on this thread cannot pass the check.
    SetAnalyticsClock([&levelWhenReported, gameThread] {
      if (std::this_thread::get_id() == gameThread)
        levelWhenReported = QualitySettings::GetQualityLevel();
      return AnalyticsClock::now();
    });
    RamFigures ram;
    // Widened before the multiplication: 3000 * 1024 * 1024 is 3,145,728,000, which is more than a
    // 32-bit int can hold.
    ram.totalMem = int64_t(c.megabytes) * 1024 * 1024;
    ram.availMem = ram.totalMem / 2;
    DeviceMemoryOverride o;
    o.ram = ram;
    DeviceMemory::SetOverride(o);

    // The object with the analytics component is created ahead of the quality object, and both get
    // their first frame together.
    Object& services = rt.CreateObject("Events");
    services.AddComponent<AnalyticsConnection>();
    Object& q = rt.CreateObject("Quality");
    q.AddComponent<QuailtySettingScript>();
    Frames(1);

    EXPECT_EQ(QualitySettings::GetQualityLevel(), c.level);
    EXPECT_EQ(levelWhenReported, -1) << "the event goes out before the level is set";
    std::vector<std::string> events = ReadLines(dir / "analytics" / "events.jsonl");
    int quality = 0;
    for (const std::string& line : events)
      if (line.find("quality\"") != std::string::npos) {
        // The search text ends in a quote, so it matches each of the three event names. A second
        // event of another level would be counted too and fail the check for exactly one.
        ++quality;
        EXPECT_NE(line.find("\"name\":\"" + std::string(c.event) + "\""), std::string::npos)
            << line;
      }
    EXPECT_EQ(quality, 1);
    EventSdk::Instance().Shutdown();  // its thread must not outlive the case's clock
    SetAnalyticsClock({});
    // Both objects leave at once, so the next case runs with its own pair of scripts and not with
    // those of this one.
    rt.DestroyImmediate(services);
    rt.DestroyImmediate(q);
  }
  SetAnalyticsUserDir("");
}

TEST_F(DeviceUtilsTest, UnreadableMemoryFallsBackToTheLowPresetWithOneLine) {
  // `refuse` makes the memory query fail with this text instead of giving figures.
  DeviceMemoryOverride o;
  o.refuse = "meminfo is gone";
  DeviceMemory::SetOverride(o);
  LogCapture log;
  rt.CreateObject("Quality").AddComponent<QuailtySettingScript>();
  Frames(1);
  // SetUp has reset the quality, which leaves the level at -1, so a 0 here was set by the script.
  EXPECT_EQ(QualitySettings::GetQualityLevel(), 0);
  EXPECT_TRUE(log.ContainsSubstring("meminfo is gone"));
}

TEST_F(DeviceUtilsTest, ShippedPresetsLoadAndRiseWithTheLevel) {
  ASSERT_EQ(QualitySettings::LoadPresets(INKFALL_TEST_DATA_DIR "/quality/presets.json"), "");
  const auto& p = QualitySettings::Presets();
  // The size is asserted because the last check rests on it: with three presets the highest level
  // is 2, and that is where a request for 7 ends.
  ASSERT_EQ(p.size(), 3u);
  for (size_t i = 1; i < p.size(); ++i) {
    // Equal neighbours are allowed; a higher level must only never ask for less than the one below
    // it.
    EXPECT_GE(p[i].particleCountScale, p[i - 1].particleCountScale);
    EXPECT_GE(p[i].maxParticles, p[i - 1].maxParticles);
    EXPECT_GE(p[i].dotDensity, p[i - 1].dotDensity);
  }
  QualitySettings::SetQualityLevel(0);
  EXPECT_EQ(QualitySettings::Current().name, "Low");
  QualitySettings::SetQualityLevel(7);  // clamped, not a crash
  EXPECT_EQ(QualitySettings::GetQualityLevel(), 2);
}

TEST_F(DeviceUtilsTest, BadPresetFilesNameTheFileAndKeepThePresets) {
  const ScratchDir dir("device");
  struct Case {
    const char* what;
    const char* text;  // null: no file at all
    const char* expected;
  };
  // Where a value is at fault, the expected text is its path in the document: "/presets/0/sparkle"
  // is the key `sparkle` of the first preset.
  for (const Case& c : std::vector<Case>{
           {"missing", nullptr, "cannot open file"},
           {"not json", "{presets: [", "not valid JSON"},
           {"no list", R"({"presets": {}})", "/presets: expected a list"},
           {"empty list", R"({"presets": []})", "at least one preset"},
           {"unknown key", R"({"presets": [{"name": "A", "sparkle": 1}]})", "/presets/0/sparkle"},
           {"share above 1", R"({"presets": [{"dotDensity": 1.5}]})", "/presets/0/dotDensity"},
           {"negative count", R"({"presets": [{"maxParticles": -3}]})", "/presets/0/maxParticles"},
       }) {
    SCOPED_TRACE(c.what);
    fs::path file = dir / (std::string(c.what) + ".json");
    if (c.text) std::ofstream(file) << c.text;
    std::string err = QualitySettings::LoadPresets(file.string());
    EXPECT_NE(err.find(file.string()), std::string::npos) << err;
    EXPECT_NE(err.find(c.expected), std::string::npos) << err;
    // Checked after each bad file, including those that are valid JSON and fail only on one value.
    // A load that replaced the list before it had checked everything would show here.
    EXPECT_EQ(QualitySettings::Presets().size(), 3u) << "the built-in presets stay";
  }
}

// ---------------------------------------------------------------- reachability

InterfaceAddress Link(std::string name, int family = AF_INET, bool up = true, bool running = true) {
  // The defaults describe a working IPv4 link. Loopback and link-local are not parameters; a test
  // sets those flags on the result.
  InterfaceAddress a;
  a.name = std::move(name);
  a.family = family;
  a.up = up;
  a.running = running;
  return a;
}

TEST(DeviceReachability, InterfacesClassifyAsNoneCarrierOrLocal) {
  using R = NetworkReachability;
  InterfaceAddress loopback = Link("lo");
  loopback.loopback = true;
  InterfaceAddress linkLocal = Link("eth0");
  linkLocal.linkLocal = true;
  struct Case {
    const char* what;
    std::vector<InterfaceAddress> interfaces;
    R expected;
  };
  // An interface counts only when it is up, running and has a usable address; family 0 stands for
  // no address. The name then tells carrier from local, and a local link wins when both are there.
  for (const Case& c : std::vector<Case>{
           {"nothing", {}, R::NotReachable},
           {"loopback only", {loopback}, R::NotReachable},
           {"cable", {loopback, Link("eth0")}, R::ReachableViaLocalAreaNetwork},
           {"wi-fi over IPv6 only", {Link("wlp3s0", AF_INET6)}, R::ReachableViaLocalAreaNetwork},
           {"modem", {Link("wwan0")}, R::ReachableViaCarrierDataNetwork},
           {"tethered phone", {Link("usb0")}, R::ReachableViaCarrierDataNetwork},
           {"modem and wi-fi", {Link("wwan0"), Link("wlan0")}, R::ReachableViaLocalAreaNetwork},
           {"cable unplugged", {Link("eth0", AF_INET, true, false)}, R::NotReachable},
           {"wi-fi switched off", {Link("wlan0", AF_INET, false, false)}, R::NotReachable},
           {"link without an address", {Link("eth0", 0)}, R::NotReachable},
           {"self-assigned address", {linkLocal}, R::NotReachable},
           {"container bridge only", {Link("docker0"), Link("veth12ab")}, R::NotReachable},
       }) {
    EXPECT_EQ(DeviceInfo::Classify(c.interfaces), c.expected) << c.what;
  }
}

// ---------------------------------------------------------------- connection popup

TEST_F(DeviceUtilsTest, CheckerWithASixtyFrameIntervalSeesAChangeOnlyOnEverySixtiethFrame) {
  DeviceInfoOverride online;
  online.reachability = NetworkReachability::ReachableViaLocalAreaNetwork;
  DeviceInfo::SetOverride(online);
  // A new object is active, so the first check has something to do: it must hide the popup because
  // the device is online.
  Object& popup = rt.CreateObject("NoConnection");
  Object& o = rt.CreateObject("WiFiChecker");
  auto* checker = o.AddComponent<WiFiChecker>();
  checker->PopupPanel = popup.ref();
  checker->a = 60;
  Frames(1);  // start: one check
  EXPECT_FALSE(popup.activeSelf());

  DeviceInfoOverride offline;
  offline.reachability = NetworkReachability::NotReachable;
  DeviceInfo::SetOverride(offline);
  // The first frame counted its update too: the 60th update is the first check after start.
  int shownAfter = 0;
  // Starts at 2 because frame 1 has already run. The limit of 130 leaves room for a second
  // interval, so a check that comes late is reported with its frame number and not just as
  // missing.
  for (int frame = 2; frame <= 130 && !shownAfter; ++frame) {
    Frames(1);
    if (popup.activeSelf()) shownAfter = frame;
  }
  EXPECT_EQ(shownAfter, 60);

  DeviceInfoOverride carrier;
  carrier.reachability = NetworkReachability::ReachableViaCarrierDataNetwork;
  DeviceInfo::SetOverride(carrier);
  // The last check was on frame 60, so these frames end at 119 and the one after them is the
  // 120th, when the next check falls due.
  Frames(59);
  EXPECT_TRUE(popup.activeSelf()) << "no check between the intervals";
  Frames(1);
  EXPECT_FALSE(popup.activeSelf()) << "a carrier link counts as a connection";
}

TEST_F(DeviceUtilsTest, CheckerWithoutIntervalChecksEveryFrameAndASecondCopyLeaves) {
  DeviceInfoOverride offline;
  offline.reachability = NetworkReachability::NotReachable;
  DeviceInfo::SetOverride(offline);
  Object& popup = rt.CreateObject("NoConnection");
  popup.SetActive(false);
  Object& first = rt.CreateObject("WiFiChecker");
  // `a` is left at its default here, and the popup follows the network state after each single
  // frame.
  auto* checker = first.AddComponent<WiFiChecker>();
  checker->PopupPanel = popup.ref();
  Frames(1);
  EXPECT_TRUE(popup.activeSelf());
  DeviceInfoOverride online;
  online.reachability = NetworkReachability::ReachableViaLocalAreaNetwork;
  DeviceInfo::SetOverride(online);
  Frames(1);
  EXPECT_FALSE(popup.activeSelf());

  Object& secondPopup = rt.CreateObject("OtherPopup");
  secondPopup.SetActive(false);
  Object& second = rt.CreateObject("WiFiChecker2");
  auto* copy = second.AddComponent<WiFiChecker>();
  copy->PopupPanel = secondPopup.ref();
  // Offline again, so that the copy would show its own popup if it made even one check before
  // leaving.
  DeviceInfo::SetOverride(offline);
  // Taken while the object still exists: `second` is a plain reference and must not be used once
  // the object has gone, but the ref can be asked whether it is alive.
  ObjectRef secondRef = second.ref();
  Frames(2);
  EXPECT_FALSE(secondRef.alive()) << "a later copy removes itself";
  EXPECT_EQ(WiFiChecker::Instance.get(), checker);
  EXPECT_FALSE(secondPopup.activeSelf()) << "the leaving copy never checked";
  EXPECT_TRUE(popup.activeSelf());
}

TEST_F(DeviceUtilsTest, NetworkSettingsStartTheFirstInstalledProgramWithItsArguments) {
  const ScratchDir dir("device");
  fs::path out = dir / "args.txt";
  fs::path program = dir / "settings-app";
  // The script writes each argument on a line of its own, so the output shows where one ends and
  // the next begins. The stream is a temporary and closes here, before the program is started.
  std::ofstream(program) << "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > "
                         << out.string() << "\n";
  // The owner needs the execute right, or the file could not be started as a program.
  fs::permissions(program, fs::perms::owner_all);
  // A shell would split the words and run the second command.
  DeviceInfo::SetSettingsPrograms(
      {{{"no-such-settings-app-here", "wifi"}},
       {{program.string(), "wifi; touch " + (dir / "x").string(), "two words"}}},
      "");
  DeviceInfo::ClearNetworkSettingsRequests();
  // Launching is switched on only around this one call, so nothing else in the test can start a
  // real program.
  UrlOpener::SetLaunchEnabled(true);
  Object& o = rt.CreateObject("WiFiChecker");
  o.AddComponent<WiFiChecker>()->OpenWiFiSettings();
  UrlOpener::SetLaunchEnabled(false);
  // The program runs on its own and may finish later, so the output is polled, for 200 * 10 ms or
  // about two seconds at most.
  for (int i = 0; i < 200 && ReadLines(out).size() < 2; ++i) std::this_thread::sleep_for(10ms);
  EXPECT_EQ(ReadLines(out),
            (std::vector<std::string>{"wifi; touch " + (dir / "x").string(), "two words"}));
  EXPECT_FALSE(fs::exists(dir / "x"));
  ASSERT_EQ(DeviceInfo::NetworkSettingsRequests().size(), 1u);
  // A search that may match only at position 0 is a test for a prefix: the request begins with the
  // program's path, whatever follows it.
  EXPECT_EQ(DeviceInfo::NetworkSettingsRequests()[0].rfind(program.string(), 0), 0u);
}

TEST_F(DeviceUtilsTest, NetworkSettingsWithoutAProgramUseTheAddressOrSayWhy) {
  UrlOpener::ClearRecord();
  DeviceInfo::ClearNetworkSettingsRequests();
  DeviceInfo::SetSettingsPrograms({{{"no-such-settings-app-here"}}}, "settings://network");
  // No program of the list is installed, so the address is opened instead, and the result names
  // what was used.
  EXPECT_EQ(DeviceInfo::OpenNetworkSettings(), "settings://network");
  EXPECT_EQ(UrlOpener::Opened(), (std::vector<std::string>{"settings://network"}));

  DeviceInfo::SetSettingsPrograms({}, "");
  LogCapture log;
  EXPECT_EQ(DeviceInfo::OpenNetworkSettings(), "");
  EXPECT_TRUE(log.ContainsSubstring("no program to show the network settings"));
  // Still the one request from the address above: the attempt that found nothing to open is not
  // recorded.
  EXPECT_EQ(DeviceInfo::NetworkSettingsRequests().size(), 1u);
  // TearDown does not touch the list of programs, so the test puts a full list in place itself.
  DeviceInfo::SetSettingsPrograms({{{"gnome-control-center", "wifi"}},
                                   {{"systemsettings", "kcm_networkmanagement"}},
                                   {{"nm-connection-editor"}}},
                                  "");
  UrlOpener::ClearRecord();
}

// ---------------------------------------------------------------- screen walls

TEST_F(DeviceUtilsTest, WallsSitJustOutsideTheViewWithOpenCorners) {
  rt.SetScreenSize(1280, 720);
  MainCamera({2, 1, -10}, 5);
  Object& o = rt.CreateObject("Border");
  o.transform().SetPosition({-3, 4, 0});  // the walls are placed in the world, not under it
  auto* border = o.AddComponent<ScreenBorder>();
  border->colDepth = 4;
  border->zPosition = 3;
  Frames(1);

  // Half the width is half the height times the aspect: 5 * 1280 / 720 is about 8.89.
  const float hw = 5.0f * 1280 / 720, hh = 5;
  EXPECT_NEAR(border->screenSizeHalf().x, hw, 1e-3);
  EXPECT_NEAR(border->screenSizeHalf().y, hh, 1e-3);
  struct Case {
    int index;
    const char* name;
    Vec3 scale, position;
  };
  // A wall's centre lies half its depth outside the view. For the top, 1 + 5 + 2 = 8 with a depth
  // of 4 puts the inner face at 6, the view's upper edge. Each wall is only as long as its side of
  // the view, which leaves the corners free.
  for (const Case& c : std::vector<Case>{
           {0, "TopCollider", {2 * hw, 4, 4}, {2, 1 + hh + 2, 3}},
           {1, "BottomCollider", {2 * hw, 4, 4}, {2, 1 - hh - 2, 3}},
           {2, "RightCollider", {4, 2 * hh, 4}, {2 + hw + 2, 1, 3}},
           {3, "LeftCollider", {4, 2 * hh, 4}, {2 - hw - 2, 1, 3}},
       }) {
    SCOPED_TRACE(c.name);
    BoxCollider2D* wall = border->wall(c.index);
    ASSERT_NE(wall, nullptr);
    Transform& t = wall->transform();
    EXPECT_EQ(wall->object().name(), c.name);
    EXPECT_EQ(t.parent(), &o.transform());
    EXPECT_NEAR(t.localScale().x, c.scale.x, 1e-3);
    EXPECT_NEAR(t.localScale().y, c.scale.y, 1e-3);
    EXPECT_NEAR(t.localScale().z, c.scale.z, 1e-3);
    // These are world positions. The parent stands at (-3, 4), so walls placed relative to it
    // would miss them by that much.
    EXPECT_NEAR(t.position().x, c.position.x, 1e-3);
    EXPECT_NEAR(t.position().y, c.position.y, 1e-3);
    EXPECT_NEAR(t.position().z, c.position.z, 1e-3);
  }
  // Inner faces on the view's edges (the physics adds a skin of about a hundredth of a unit).
  EXPECT_FALSE(border->wall(2)->OverlapPoint({2 + hw - 0.05f, 1}));
  EXPECT_TRUE(border->wall(2)->OverlapPoint({2 + hw + 0.05f, 1}));
  EXPECT_FALSE(border->wall(3)->OverlapPoint({2 - hw + 0.05f, 1}));
  EXPECT_TRUE(border->wall(1)->OverlapPoint({2, 1 - hh - 0.05f}));
  EXPECT_TRUE(border->wall(0)->OverlapPoint({2, 1 + hh + 3.99f}));
  // The corners stay open.
  for (int i = 0; i < 4; ++i) EXPECT_FALSE(border->wall(i)->OverlapPoint({2 + hw + 1, 1 + hh + 1}));

  // The window turns tall and the camera zooms out to fit it, while a shake moves the camera:
  // the walls follow the new view about the camera's first place, not the shake.
  rt.SetScreenSize(720, 1280);
  Camera* camera = Camera::main();
  camera->orthographicSize = 9;
  camera->transform().SetPosition({2.3f, 0.8f, -10});
  Frames(1);
  // The tall window gives 9 * 720 / 1280 = 5.0625 for half the width.
  const float tallHw = 9.0f * 720 / 1280, tallHh = 9;
  EXPECT_NEAR(border->screenSizeHalf().x, tallHw, 1e-3);
  EXPECT_NEAR(border->screenSizeHalf().y, tallHh, 1e-3);
  // Measured from the camera's first height of 1 this is 1 - 9 - 2 = -10; measured from the shaken
  // 0.8 it would be -10.2.
  EXPECT_NEAR(border->wall(1)->transform().position().y, 1 - tallHh - 2, 1e-3);
  EXPECT_NEAR(border->wall(1)->transform().localScale().x, 2 * tallHw, 1e-3);
  EXPECT_NEAR(border->wall(2)->transform().position().x, 2 + tallHw + 2, 1e-3);
  // A shake alone moves nothing.
  camera->transform().SetPosition({1.6f, 1.3f, -10});
  Frames(1);
  EXPECT_NEAR(border->wall(1)->transform().position().y, 1 - tallHh - 2, 1e-3);
}

// ---------------------------------------------------------------- camera fit

TEST(ResolutionFit, WiderScreensFitTheHeightNarrowerOnesTheWidth) {
  struct Case {
    const char* what;
    float w, h, screenAspect, expected;
  };
  // Fitting the height gives half of it: 20 / 2 = 10. Fitting the width gives half the width over
  // the screen's aspect: 5 / 0.25 = 20. In the last case 5 * 2 is half the picture's width of 20,
  // and over 9/16 it comes to about 17.8.
  for (const Case& c : std::vector<Case>{
           {"wider screen", 10, 20, 16.0f / 9, 10},
           {"same aspect", 10, 20, 0.5f, 10},
           {"narrower screen", 10, 20, 0.25f, 20},
           {"landscape picture on a portrait screen", 20, 10, 9.0f / 16, 5 * 2 / (9.0f / 16)},
       }) {
    EXPECT_NEAR(ResolutionAdjust::FitSize(c.w, c.h, c.screenAspect), c.expected, 1e-4) << c.what;
  }
}

TEST_F(DeviceUtilsTest, CameraFitsTheBackgroundAtStartAndAgainWhenTheWindowChanges) {
  rt.SetScreenSize(1280, 720);
  Object& cam = MainCamera({0, 0, -10}, 5);
  Object& bg = rt.CreateObject("Background");
  auto* sprite = bg.AddComponent<SpriteRenderer>();
  sprite->size = {5, 10};
  bg.transform().SetLocalScale({2, 2, 1});  // bounds 10 x 20 in the world
  auto* fit = rt.CreateObject("Fit").AddComponent<ResolutionAdjust>();
  fit->Gamebg = sprite;
  Frames(1);
  // Half of the 20 units of height. The camera started at 5, so the value was set by the fit.
  EXPECT_NEAR(cam.GetComponent<Camera>()->orthographicSize, 10, 1e-4);

  rt.SetScreenSize(300, 1200);  // narrower than the picture: its width fills the view
  Frames(1);
  // The picture's aspect of 0.5 is twice the screen's 0.25, so the size that fits the height, 10,
  // doubles to 20.
  EXPECT_NEAR(cam.GetComponent<Camera>()->orthographicSize, (0.5f / 0.25f) * 10, 1e-4);
  // The whole width is in view.
  EXPECT_NEAR(cam.GetComponent<Camera>()->orthographicSize * 0.25f, 5, 1e-4);
}

// ---------------------------------------------------------------- pause behind panels

// Counts game seconds through a routine, to see game time stand still.
class GameClockProbe : public Component {
 public:
  int ticks = 0;
  void Start() override { StartCoroutine(Tick()); }
  // The loop has no end of its own. Its wait runs on game time, so at a time scale of 0 it never
  // completes and `ticks` stands still.
  Routine Tick() {
    for (;;) {
      co_await WaitForSeconds{0.1};
      ++ticks;
    }
  }
};

TEST_F(DeviceUtilsTest, ShownPanelFreezesGameTimeAndBlocksTheStroke) {
  Object& managers = rt.CreateObject("GameManager");
  auto* game = managers.AddComponent<GameManagerDTS>();
  GameManagerDTS::instance = game;
  game->canDraw = true;
  auto* probe = rt.CreateObject("Clock").AddComponent<GameClockProbe>();
  Object& panel = rt.CreateObject("SettingsPanel");
  // Made inactive before the script is added: a script added to an active panel pauses the game at
  // once, and the clock would stand still before the probe had counted anything.
  panel.SetActive(false);
  panel.AddComponent<OnOffScreenScript>();
  Frames(30);
  int before = probe->ticks;
  EXPECT_GT(before, 0);

  panel.SetActive(true);
  // No frame has run since the panel was shown, so the pause has to take effect inside SetActive.
  EXPECT_EQ(Time::timeScale(), 0);
  EXPECT_FALSE(game->canDraw);
  double shownAt = Time::time();
  Frames(60);
  EXPECT_EQ(probe->ticks, before);
  // Exact equality is meant: 60 frames at scale 0 must add nothing at all to the game time.
  EXPECT_EQ(Time::time(), shownAt);

  panel.SetActive(false);
  EXPECT_EQ(Time::timeScale(), 1);
  EXPECT_TRUE(game->canDraw);
  Frames(30);
  EXPECT_GT(probe->ticks, before);
}

TEST_F(DeviceUtilsTest, PanelOutsideModeOneSetsOnlyTheTimeScale) {
  // SetUp cleared the GameManagerDTS instance and none is made here, so the script has to work
  // without one.
  Object& panel = rt.CreateObject("Panel");
  panel.AddComponent<OnOffScreenScript>();
  EXPECT_EQ(Time::timeScale(), 0);
  rt.DestroyImmediate(panel);  // hiding by going away counts too
  EXPECT_EQ(Time::timeScale(), 1);
}

// Pauses are counted: closing one panel while another that paused the game is still open
// leaves the game frozen and the stroke blocked, and a level frozen by its own fail stays
// frozen when a panel over it closes.
TEST_F(DeviceUtilsTest, ClosingAPanelRestoresThePauseInForceWhenItOpened) {
  Object& managers = rt.CreateObject("GameManager");
  auto* game = managers.AddComponent<GameManagerDTS>();
  GameManagerDTS::instance = game;
  // Each panel is hidden before it gets its script, so making the three of them pauses nothing.
  auto panel = [&](const char* name) -> Object& {
    Object& p = rt.CreateObject(name);
    p.SetActive(false);
    p.AddComponent<OnOffScreenScript>();
    return p;
  };
  Object& store = panel("Store");
  Object& unlocked = panel("CharacterUnlocked");
  Object& video = panel("Video");
  struct Step {
    Object* panel;
    bool shown;
    float scaleAfter;
  };
  struct Case {
    const char* what;
    float gameScale;  // the game's own, before any panel
    std::vector<Step> steps;
  };
  // Each step gives the scale expected right after it. In the second case Store closes while Video
  // is still open, so the scale stays 0 until Video closes too.
  for (const Case& c : std::vector<Case>{
           {"one over another, closed top first",
            1,
            {{&store, true, 0}, {&unlocked, true, 0}, {&unlocked, false, 0}, {&store, false, 1}}},
           {"closed in the order they opened",
            1,
            {{&store, true, 0}, {&video, true, 0}, {&store, false, 0}, {&video, false, 1}}},
           {"over a failed level", 0, {{&store, true, 0}, {&store, false, 0}}},
       }) {
    SCOPED_TRACE(c.what);
    // This is the game's own scale, kept apart from the panels' holds. In the third case it is 0,
    // so closing the last panel brings back 0 and not 1.
    Time::SetTimeScale(c.gameScale);
    for (const Step& s : c.steps) {
      s.panel->SetActive(s.shown);
      EXPECT_EQ(Time::timeScale(), s.scaleAfter)
          << s.panel->name() << (s.shown ? " shown" : " hidden");
      // Drawing depends on the open panels alone: after the failed-level case it is allowed again
      // although the time scale is still 0.
      EXPECT_EQ(game->canDraw,
                !store.activeSelf() && !unlocked.activeSelf() && !video.activeSelf());
    }
    // Every hold taken in a case must have been given back, or the next case would begin paused.
    EXPECT_EQ(Time::pauseHolds(), 0);
  }
  // The game's own scale set back under an open panel (the short freeze of an enemy's death
  // ending) waits for the panel.
  Time::SetTimeScale(0);
  store.SetActive(true);
  Time::SetTimeScale(1);
  // The 1 is remembered but has no effect while the panel holds the pause; it shows only once the
  // store is hidden.
  EXPECT_EQ(Time::timeScale(), 0);
  Frames(5);
  store.SetActive(false);
  EXPECT_EQ(Time::timeScale(), 1);
}

TEST_F(DeviceUtilsTest, PlatformDialogsFreezeTheGameWhileTheyAreUp) {
  Object& keeper = rt.CreateObject("OverlayPause");
  keeper.AddComponent<FullScreenOverlayPause>();
  Frames(1);
  // After its first frame the keeper is in the persistent scene and no longer in the one it was
  // created in.
  EXPECT_EQ(keeper.scene(), rt.persistentScene());
  auto launch = std::make_shared<ReviewOperation>();
  RatingDialog& dialog = RatingDialog::Show(launch);
  // Submitting ends the dialog's object, so a ref is taken first and `dialog` is not used after
  // that.
  ObjectRef dialogObject = dialog.objectRef();
  Frames(1);
  EXPECT_EQ(Time::timeScale(), 0);
  dialog.Choose(4);
  dialog.Submit();
  Frames(2);
  ASSERT_FALSE(dialogObject.alive());
  EXPECT_EQ(Time::timeScale(), 1);
  EXPECT_EQ(keeper.GetComponent<FullScreenOverlayPause>()->Attach(), 0) << "nothing left to pause";
}

// ---------------------------------------------------------------- Esc pause panel

class PausePanelTest : public DeviceUtilsTest {
 protected:
  void SetUp() override {
    // The base goes first because it clears the GameManagerDTS instance that Build sets. The
    // loader only notes the names it is asked for, which lets a test read which scene a button
    // leads to.
    DeviceUtilsTest::SetUp();
    rt.SetSceneLoader([this](std::string_view name, Id) -> std::string {
      loaded.emplace_back(name);
      return {};
    });
    Build();
  }
  // A load replaces the scene and everything in it; cases that change scene build anew.
  void Build() {
    game = rt.CreateObject("GameManager").AddComponent<GameManagerDTS>();
    GameManagerDTS::instance = game;
    Object& p = rt.CreateObject("PausePanel");
    // Hidden before the script is added, so building the scene does not pause the game.
    p.SetActive(false);
    p.AddComponent<OnOffScreenScript>();
    settings = &rt.CreateObject("Settings");
    settings->SetActive(false);
    winPanel = &rt.CreateObject("WinPanel");
    winPanel->SetActive(false);
    pause = rt.CreateObject("Pause").AddComponent<PausePanel>();
    pause->panel = p.ref();
    pause->settingsPanel = settings->ref();
    // While an object in this list is showing, Escape does not open the pause panel.
    pause->blockers = {winPanel->ref()};
    // As the mode-1 scene binds them; another mode binds its own manager.
    pause->onRestart = {game->object().ref(), "GameManagerDTS", "RestartGame", {}};
    pause->onMenu = {game->object().ref(), "GameManagerDTS", "MainMenu", {}};
    panel = &p;
    Frames(1);
  }
  void Escape() {
    // Press and release get a frame each, so every call is one complete key stroke and the next
    // call is seen as a new press.
    InputSystem::Get()->state().Push(InputEvent::KeyDown("escape"));
    Frames(1);
    InputSystem::Get()->state().Push(InputEvent::KeyUp("escape"));
    Frames(1);
  }
  std::vector<std::string> loaded;
  GameManagerDTS* game = nullptr;
  PausePanel* pause = nullptr;
  Object* panel = nullptr;
  Object* settings = nullptr;
  Object* winPanel = nullptr;
};

TEST_F(PausePanelTest, EscapeOpensThePanelThenClosesWhatIsOnTop) {
  Escape();
  EXPECT_TRUE(panel->activeSelf());
  EXPECT_EQ(Time::timeScale(), 0);
  EXPECT_FALSE(game->canDraw);
  // Settings now lie over the pause panel, so it takes two strokes to get back to the game: the
  // first closes only the settings.
  pause->Settings();
  Escape();
  EXPECT_FALSE(settings->activeSelf());
  EXPECT_TRUE(panel->activeSelf()) << "settings close first";
  Escape();
  EXPECT_FALSE(panel->activeSelf());
  EXPECT_EQ(Time::timeScale(), 1);
  EXPECT_TRUE(game->canDraw);

  winPanel->SetActive(true);
  Escape();
  EXPECT_FALSE(panel->activeSelf()) << "no pause over the win panel";
}

TEST_F(PausePanelTest, RestartAndMenuLeaveThePanelAndChangeSceneAfterTheLoadingScreen) {
  struct Case {
    void (PausePanel::*press)();
    const char* scene;
  };
  bool first = true;
  for (const Case& c :
       std::vector<Case>{{&PausePanel::Restart, "GameplayDTS"}, {&PausePanel::Menu, "MainMenu"}}) {
    SCOPED_TRACE(c.scene);
    // SetUp has built the scene for the first case. The load at the end of a case replaces those
    // objects, so the pointers in the fixture must be set anew before the next.
    if (!first) Build();
    first = false;
    loaded.clear();
    pause->Pause();
    ASSERT_EQ(Time::timeScale(), 0);
    (pause->*c.press)();
    // The panel closes and the pause ends with the press itself, before any frame of the loading
    // time has run.
    EXPECT_FALSE(panel->activeSelf());
    EXPECT_EQ(Time::timeScale(), 1);
    // The loading time in seconds becomes frames at 60 a second, and five more allow for starting
    // and for rounding.
    Frames(int(game->loadingTime * 60) + 5);
    ASSERT_EQ(loaded.size(), 1u);
    EXPECT_EQ(loaded[0], c.scene);
  }
}

TEST_F(PausePanelTest, AnUnboundOrBrokenButtonSaysSoAndStaysInTheScene) {
  // The two ways a button can be wrong: one has no binding at all, the other has a valid target
  // but names an operation that does not exist.
  pause->onRestart = {};
  pause->onMenu = {game->object().ref(), "GameManagerDTS", "NoSuchOperation", {}};
  LogCapture log;
  pause->Pause();
  pause->Restart();
  // The first press closed the panel although it led nowhere, so it is opened again for the second
  // button.
  pause->Pause();
  pause->Menu();
  // As long as a working button would need, so a scene load that came late would still be noticed.
  Frames(int(game->loadingTime * 60) + 5);
  EXPECT_TRUE(loaded.empty());
  EXPECT_FALSE(panel->activeSelf()) << "the panel still closes";
  EXPECT_TRUE(log.ContainsSubstring("onRestart is not set"));
  EXPECT_TRUE(log.ContainsSubstring("onMenu"));
  EXPECT_TRUE(log.ContainsSubstring("NoSuchOperation"));
}

}  // namespace
}  // namespace ink
