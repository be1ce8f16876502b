// The store review prompt over the local review flow: the rating dialog on success, the store
// page on every error path, one token per launch.
#include "game/services/app_rating.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "engine/core/log.h"
#include "engine/core/object.h"
#include "engine/core/runtime.h"
#include "engine/core/type_registry.h"
#include "engine/input/input_system.h"
#include "engine/platform/review_api.h"
#include "engine/platform/url_opener.h"
#include "engine/render/backend/render_backend.h"
#include "engine/render/camera.h"
#include "engine/render/render_system.h"
#include "engine/ui/button.h"
#include "game/shell/outside_links.h"

namespace ink {
namespace {

using namespace std::chrono_literals;
constexpr double kFrame = 1.0 / 60.0;
// The game's store page, from the one links file every caller reads.
const std::string kStorePage = OutsideLinks{}.storePage;

class AppRatingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    UrlOpener::ClearRecord();
    rating = rt.CreateObject("AppRating").AddComponent<AppRating>();
  }
  void TearDown() override {
    ReviewApi::Instance().Reset();  // while rt is alive: workers joined, tokens given back
    UrlOpener::ClearRecord();
  }
  void Configure(const ReviewApiDef& def) { ReviewApi::Instance().Configure(def); }
  // Frames the way a headless run plays them: work in flight lands before the next frame.
  void Frames(int n) {
    for (int i = 0; i < n; ++i) {
      ASSERT_TRUE(rt.mainThread().WaitSettled(2000ms));
      rt.Frame(kFrame);
    }
  }
  RatingDialog* Dialog() const { return ReviewApi::Instance().openDialog(); }
  bool Busy() const { return rt.scheduler().RoutineCount() > 0; }

  Runtime rt;
  AppRating* rating = nullptr;
};

TEST_F(AppRatingTest, SuccessShowsTheDialogAndOpensNothing) {
  rating->RateAndReview();
  EXPECT_EQ(ReviewApi::Instance().requestsStarted(), 1);
  EXPECT_EQ(Dialog(), nullptr) << "nothing finishes inside the call";
  Frames(4);
  RatingDialog* dialog = Dialog();
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(dialog->object().scene(), rt.persistentScene());
  EXPECT_EQ(ReviewApi::Instance().launchesStarted(), 1);
  EXPECT_TRUE(rating->holdsToken()) << "cleared when the launch ends";
  Frames(10);
  EXPECT_TRUE(Busy()) << "the launch lasts as long as the dialog";

  // Submit waits for a star.
  ASSERT_NE(dialog->submitButton(), nullptr);
  EXPECT_FALSE(dialog->submitButton()->IsInteractable());
  dialog->starButton(4)->Click();
  EXPECT_EQ(dialog->stars, 4);
  EXPECT_TRUE(dialog->submitButton()->IsInteractable());
  LogCapture log;
  dialog->submitButton()->Click();
  Frames(2);
  EXPECT_EQ(Dialog(), nullptr);
  EXPECT_FALSE(Busy());
  EXPECT_FALSE(rating->holdsToken());
  EXPECT_TRUE(log.Contains("Review: the player gave 4 stars"));
  EXPECT_TRUE(UrlOpener::Opened().empty());
}

TEST_F(AppRatingTest, NotNowOrALostDialogEndsTheLaunchQuietly) {
  for (bool destroy : {false, true}) {
    rating->RateAndReview();
    Frames(4);
    RatingDialog* dialog = Dialog();
    ASSERT_NE(dialog, nullptr);
    if (destroy)
      rt.Destroy(dialog->objectRef());
    else
      dialog->notNowButton()->Click();
    Frames(2);
    EXPECT_FALSE(Busy()) << (destroy ? "destroyed" : "not now");
    EXPECT_EQ(Dialog(), nullptr);
  }
  EXPECT_TRUE(UrlOpener::Opened().empty());
}

struct ErrorCase {
  const char* what;
  ReviewErrorCode requestError;
  ReviewErrorCode launchError;
  bool tokenRequired;
  int storeOpenings;
};

// Every error path ends on the store page; a failed token request opens it, and the launch
// without a token opens it again only if that launch reports an error too.
TEST_F(AppRatingTest, ErrorsFallBackToTheStorePage) {
  const ErrorCase cases[] = {
      {"no store: request and tokenless launch fail", ReviewErrorCode::StoreUnavailable,
       ReviewErrorCode::NoError, true, 2},
      {"request fails, tokenless launch accepted", ReviewErrorCode::Offline,
       ReviewErrorCode::NoError, false, 1},
      {"request fails, tokenless launch fails its own way", ReviewErrorCode::Internal,
       ReviewErrorCode::Offline, false, 2},
      {"launch fails", ReviewErrorCode::NoError, ReviewErrorCode::Internal, true, 1},
      {"nothing fails", ReviewErrorCode::NoError, ReviewErrorCode::NoError, true, 0},
  };
  for (const auto& c : cases) {
    ReviewApiDef def;
    def.requestError = c.requestError;
    def.launchError = c.launchError;
    def.tokenRequired = c.tokenRequired;
    def.showDialog = false;
    Configure(def);
    UrlOpener::ClearRecord();
    rating->RateAndReview();
    Frames(6);
    EXPECT_FALSE(Busy()) << c.what;
    EXPECT_EQ(UrlOpener::Opened(), std::vector<std::string>(size_t(c.storeOpenings), kStorePage))
        << c.what;
    EXPECT_FALSE(rating->holdsToken()) << c.what;
  }
}

// The token serves one launch: every request asks for a fresh one, and a spent one is refused.
TEST_F(AppRatingTest, EveryRequestAsksForAFreshToken) {
  ReviewApiDef def;
  def.showDialog = false;
  Configure(def);
  for (int i = 1; i <= 3; ++i) {
    rating->RateAndReview();
    Frames(6);
    EXPECT_EQ(ReviewApi::Instance().requestsStarted(), i);
    EXPECT_EQ(ReviewApi::Instance().launchesStarted(), i);
  }
  EXPECT_TRUE(UrlOpener::Opened().empty());

  ReviewManager manager;
  auto request = manager.RequestReviewFlow();
  Frames(2);
  ASSERT_TRUE(request->isDone());
  ASSERT_TRUE(request->result().has_value());
  auto first = manager.LaunchReviewFlow(request->result());
  auto again = manager.LaunchReviewFlow(request->result());
  Frames(2);
  EXPECT_EQ(first->error(), ReviewErrorCode::NoError);
  EXPECT_EQ(again->error(), ReviewErrorCode::InvalidToken);
}

TEST_F(AppRatingTest, TwoQuickRequestsRunAsTwoRoutinesOnOneManager) {
  ReviewApiDef def;
  def.showDialog = false;
  def.latency = 20ms;
  Configure(def);
  rating->RateAndReview();
  rating->RateAndReview();
  EXPECT_EQ(rt.scheduler().RoutineCount(), 2u);
  EXPECT_TRUE(rating->hasReviewManager());
  Frames(8);
  EXPECT_FALSE(Busy());
  EXPECT_EQ(ReviewApi::Instance().requestsStarted(), 2);
  EXPECT_EQ(ReviewApi::Instance().launchesStarted(), 2);
}

// Results that would land after a shutdown are dropped; nothing waits on a dead queue.
TEST_F(AppRatingTest, ShutdownDropsResultsInFlight) {
  ReviewApiDef def;
  def.latency = 10s;
  Configure(def);
  rating->RateAndReview();
  auto began = std::chrono::steady_clock::now();
  ReviewApi::Instance().Shutdown();
  EXPECT_LT(std::chrono::steady_clock::now() - began, 5s);
  EXPECT_EQ(rt.mainThread().InFlight(), 0);
  Frames(3);
  EXPECT_TRUE(Busy()) << "the request never ends";
  EXPECT_TRUE(UrlOpener::Opened().empty());
}

TEST_F(AppRatingTest, InstanceIsTheLastToWakeAndScenesCallRateAndReview) {
  AppRating* later = rt.CreateObject("Later").AddComponent<AppRating>();
  EXPECT_EQ(AppRating::Instance.get(), later);
  EXPECT_TRUE(rating->objectRef().alive());
  EXPECT_EQ(rating->object().scene(), rt.persistentScene());
  EXPECT_EQ(CallMethod(*later, "RateAndReview", {}), "");
  EXPECT_EQ(ReviewApi::Instance().requestsStarted(), 1);
}

// What a player sees and taps: the dialog draws over the game and its buttons answer the
// pointer (the shade takes taps meant for the game underneath).
TEST(RatingDialogOnScreen, DrawsOverTheGameAndAnswersTaps) {
  constexpr int kW = 540, kH = 960;  // half the layout's reference size
  auto backend = CreateRenderBackend(BackendKind::Software, BackendDef{kW, kH});
  RuntimeDef def;
  def.screenWidth = kW;
  def.screenHeight = kH;
  Runtime rt(def);
  rt.AddSystem(std::make_unique<InputSystem>(rt));
  rt.AddSystem(std::make_unique<RenderSystem>(rt, backend.get()));
  Object& cam = rt.CreateObject("Main Camera");
  cam.SetTag("MainCamera");
  cam.AddComponent<Camera>()->backgroundColor = Color::White();
  auto launch = std::make_shared<ReviewOperation>();
  RatingDialog& dialog = RatingDialog::Show(launch);
  auto frame = [&] {
    backend->EndFrame();
    rt.Frame(kFrame);
  };
  frame();
  RgbaImage image;
  ASSERT_TRUE(backend->ReadPixels(image));
  auto near = [](RgbaImage::Rgba p, int r, int g, int b) {
    return std::abs(p.r - r) <= 12 && std::abs(p.g - g) <= 12 && std::abs(p.b - b) <= 12;
  };
  // The panel in the middle, the shaded game at the corners (white under 55% black).
  EXPECT_TRUE(near(image.At(kW / 2 - 200, kH / 2 + 40), 250, 245, 230));
  EXPECT_TRUE(near(image.At(5, 5), 115, 115, 115));

  // Input points run from the bottom-left; canvas units are half a pixel here.
  auto tap = [&](Vec2 p) {
    InputSystem::Get()->state().Push(InputEvent::MouseDown(p));
    frame();
    InputSystem::Get()->state().Push(InputEvent::MouseUp(p));
    frame();
  };
  Vec2 centre{kW / 2.0f, kH / 2.0f};
  tap(centre + Vec2{150, 0});  // the fifth star
  EXPECT_EQ(dialog.stars, 5);
  tap(centre + Vec2{100, -100});  // Submit
  EXPECT_TRUE(launch->isDone());
  EXPECT_EQ(launch->error(), ReviewErrorCode::NoError);
  backend->EndFrame();
}

}  // namespace
}  // namespace ink
