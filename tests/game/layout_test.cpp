// Every screen of every scene on every window shape a desktop player may have (16:9, 4:3,
// portrait 9:16, ultra-wide 21:9): the HUD as the scene starts, then each panel and popup shown
// on its own. A text or a control that leaves the screen, a text that does not fit its box, or
// two that overlap on one screen fail the test, found from rectangles (engine/ui/layout_check).
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/format.h"
#include "engine/core/log.h"
#include "engine/core/object.h"
#include "engine/core/runtime.h"
#include "engine/platform/ads_sdk.h"
#include "engine/platform/consent_sdk.h"
#include "engine/platform/outside_page_popup.h"
#include "engine/platform/review_api.h"
#include "engine/render/backend/text_renderer.h"
#include "engine/runner/runner.h"
#include "engine/ui/button.h"
#include "engine/ui/canvas.h"
#include "engine/ui/draw_order.h"
#include "engine/ui/layout_check.h"
#include "engine/ui/rect_transform.h"
#include "tests/support/files.h"

namespace ink {
namespace {

namespace fs = std::filesystem;

struct Window {
  int width, height;
};
const Window kWindows[] = {{1280, 720}, {960, 720}, {720, 1280}, {2560, 1080}};

// The scenes a player meets, those of modes not built yet left out.
std::vector<std::string> Scenes() {
  std::vector<std::string> out;
  for (const char* s : {"MainMenu", "GameplayDTS", "GameplaySD", "GamePlay_TM"})
    if (fs::exists(fs::path(INKFALL_TEST_DATA_DIR) / "scenes" / (std::string(s) + ".json")))
      out.push_back(s);
  return out;
}

// The screens of a scene's canvases that start hidden: panels, popups, loading screens.
std::vector<ObjectRef> HiddenScreens(Runtime& rt) {
  std::vector<ObjectRef> out;
  for (Canvas* c : rt.FindObjectsOfType<Canvas>(true)) {
    if (c->object().scene() != rt.activeScene()) continue;
    for (const ObjectRef& child : c->transform().children())
      if (Object* o = child.get(); o && !o->activeSelf() && CoversItsParent(*o))
        out.push_back(child);
  }
  return out;
}

TEST(LayoutTest, NoScreenOfAnySceneOverlapsOrLeavesTheWindowOnAnyShape) {
  SetLogToStderr(false);
  const ScratchDir dir("layout");
  std::vector<std::string> problems;
  for (const std::string& scene : Scenes()) {
    for (const Window& w : kWindows) {
      dir.Empty();
      RunOptions options;
      options.headless = true;
      options.dataDir = INKFALL_TEST_DATA_DIR;
      options.userDir = (dir / "user").string();
      options.scene = scene;
      options.width = w.width;
      options.height = w.height;
      Runner runner(options);
      ASSERT_EQ(runner.Init(), "") << scene;
      runner.StepUntil([] { return false; }, 20);
      TextRenderer text(*runner.backend());
      const std::string where = Format("{0} at {1}x{2}", scene, w.width, w.height);
      auto check = [&](const std::string& screen, const Object* only) {
        LayoutCheckDef def;
        def.onlyLayer = only;
        for (const std::string& p : CheckLayout(text, def))
          problems.push_back(where + ", " + screen + ": " + p);
      };
      check("as it starts", nullptr);
      for (const ObjectRef& screen : HiddenScreens(runner.runtime())) {
        Object* o = screen.get();
        if (!o) continue;
        const std::string name = o->Path();
        o->SetActive(true);
        runner.Step();
        if (Object* shown = screen.get(); shown && shown->activeSelf()) {
          check(name, shown);
          shown->SetActive(false);
        }
        runner.Step();
      }
    }
  }
  SetLogToStderr(true);
  std::string all;
  for (const std::string& p : problems) all += p + "\n";
  EXPECT_TRUE(problems.empty()) << problems.size() << " problems:\n" << all;
}

// Steps the game until `ready` holds: the platform stand-ins answer on their own threads, in
// real time. False after about two seconds.
bool StepUntilAnswered(Runner& runner, const std::function<bool()>& ready) {
  for (int i = 0; i < 400 && !ready(); ++i) {
    runner.runtime().mainThread().WaitSettled(std::chrono::milliseconds(5));
    runner.Step();
  }
  return ready();
}

// A rewarded video, loaded the way the game loads one (handed over on the game thread).
ObjectRef ShowVideo(Runner& runner) {
  AdsSdkDef def;
  def.videoSeconds = 30;  // stays up while it is checked
  AdsSdk::Instance().Configure(def);
  auto ad = std::make_shared<std::shared_ptr<RewardedAd>>();
  MainThreadQueue* queue = &runner.runtime().mainThread();
  AdsSdk::Instance().LoadRewarded("layout", AdRequest{},
                                  [ad, queue](std::shared_ptr<RewardedAd> a, const AdError*) {
                                    queue->Post([ad, a] { *ad = a; });
                                  });
  if (!StepUntilAnswered(runner, [&] { return *ad != nullptr; })) return {};
  (*ad)->Show([](const AdReward&) {});
  auto* overlay = runner.runtime().FindObjectOfType<RewardedVideoOverlay>();
  return overlay ? overlay->objectRef() : ObjectRef();
}

// The consent form, as a device where consent applies gets it.
ObjectRef ShowConsentForm(Runner& runner) {
  ConsentSdk& sdk = ConsentSdk::Instance();
  sdk.Reset();
  ConsentSdkDef def;
  def.deviceInEea = true;
  def.updateDelaySeconds = def.formLoadDelaySeconds = 0.01;
  sdk.Configure(def);
  sdk.SetUserDir(runner.userDir());
  MainThreadQueue* queue = &runner.runtime().mainThread();
  auto updated = std::make_shared<bool>(false);
  sdk.RequestConsentInfoUpdate(
      {}, [updated, queue](const FormError*) { queue->Post([updated] { *updated = true; }); });
  if (!StepUntilAnswered(runner, [&] { return *updated; })) return {};
  auto form = std::make_shared<std::shared_ptr<ConsentForm>>();
  sdk.LoadConsentForm([form, queue](std::shared_ptr<ConsentForm> f, const FormError*) {
    queue->Post([form, f] { *form = f; });
  });
  if (!StepUntilAnswered(runner, [&] { return *form != nullptr; })) return {};
  (*form)->Show([](const FormError*) {});
  auto* overlay = runner.runtime().FindObjectOfType<ConsentFormOverlay>();
  return overlay ? overlay->objectRef() : ObjectRef();
}

// The overlays built in code rather than from scene data, each over the menu on every shape.
TEST(LayoutTest, TheCodeBuiltOverlaysFitEveryWindowShape) {
  SetLogToStderr(false);
  const ScratchDir dir("overlays");
  struct Case {
    const char* name;
    std::function<ObjectRef(Runner&)> show;  // the overlay's root, shown
    std::function<void(Runner&, Object&)> close;
  };
  const Case cases[] = {
      {"rewarded video", ShowVideo,
       [](Runner&, Object& o) { o.GetComponent<RewardedVideoOverlay>()->Close(); }},
      {"consent form", ShowConsentForm,
       [](Runner&, Object& o) {
         o.transform().Find("Card/ConsentButton")->object().GetComponent<Button>()->Click();
       }},
      {"rating dialog",
       [](Runner&) { return RatingDialog::Show(std::make_shared<ReviewOperation>()).objectRef(); },
       [](Runner&, Object& o) { o.GetComponent<RatingDialog>()->NotNow(); }},
      {"outside page that cannot be opened",
       [](Runner&) {
         return OutsidePagePopup::Show(
                    "https://pages.example.org/inkfall/privacy-policy/desktop/en-GB/2026-12-01."
                    "html?from=menu&amp;section=third-party-services")
             .objectRef();
       },
       [](Runner&, Object& o) { o.GetComponent<OutsidePagePopup>()->Close(); }},
  };
  std::vector<std::string> problems;
  for (const Window& w : kWindows) {
    dir.Empty();
    RunOptions options;
    options.headless = true;
    options.dataDir = INKFALL_TEST_DATA_DIR;
    options.userDir = (dir / "user").string();
    options.scene = "MainMenu";
    options.width = w.width;
    options.height = w.height;
    Runner runner(options);
    ASSERT_EQ(runner.Init(), "");
    runner.StepUntil([] { return false; }, 20);
    TextRenderer text(*runner.backend());
    for (const Case& c : cases) {
      const std::string where = Format("{0} at {1}x{2}", c.name, w.width, w.height);
      ObjectRef overlay = c.show(runner);
      if (!overlay.alive()) {
        ADD_FAILURE() << where << ": not shown";
        continue;
      }
      runner.Step();
      runner.Step();
      // Only what the overlay adds: the menu under it is checked on its own above.
      const std::string root = overlay->Path();
      for (const std::string& p : CheckLayout(text))
        if (p.find(root) != std::string::npos) problems.push_back(where + ": " + p);
      c.close(runner, *overlay);
      StepUntilAnswered(runner, [&] { return !overlay.alive() || !overlay->activeInHierarchy(); });
    }
  }
  AdsSdk::Instance().Configure({});
  ConsentSdk::Instance().Reset();
  SetLogToStderr(true);
  std::string all;
  for (const std::string& p : problems) all += p + "\n";
  EXPECT_TRUE(problems.empty()) << problems.size() << " problems:\n" << all;
}

}  // namespace
}  // namespace ink
