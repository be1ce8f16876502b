// The consent flow run at start-up, and the local consent service under it.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "engine/core/log.h"
#include "engine/core/runtime.h"
#include "engine/platform/consent_sdk.h"
#include "engine/store/prefs.h"
#include "engine/ui/button.h"
#include "game/services/gdpr_script.h"
#include "tests/support/files.h"

namespace ink {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Thirty of these steps, the usual run in this file, make half a second of game time.
constexpr double kFrame = 1.0 / 60.0;

// A fresh user folder and consent service; the device is the test device the script names,
// so its debug settings place it in the European Economic Area.
class ConsentTest : public ::testing::Test {
 protected:
  // The consent service is one object for the whole process, so it is reset before it is
  // configured. The folder then points its record into this test's own scratch directory.
  void SetUp() override {
    SetLogToStderr(false);
    Prefs::Use(store.get());
    ConsentSdk::Instance().Reset();
    ConsentSdk::Instance().Configure(Def());
    ConsentSdk::Instance().SetUserDir(dir.string());
  }
  // The fixture's store is destroyed after this runs, so the global pointer to it must be cleared
  // here. The stderr setting outlives the test as well and is switched back on.
  void TearDown() override {
    ConsentSdk::Instance().Reset();
    Prefs::Use(nullptr);
    SetLogToStderr(true);
  }
  // Returns a new value each time, so a case can change one field without touching the next case.
  // The delays are short but not zero, which leaves a gap between a request and its answer.
  static ConsentSdkDef Def() {
    ConsentSdkDef def;
    def.deviceHashedId = GDPRScript::kDefaultTestDeviceHashedId;
    def.updateDelaySeconds = 0.01;
    def.formLoadDelaySeconds = 0.01;
    return def;
  }

  // Waits up to two seconds of real time for the main-thread work to settle before the step, so a
  // slow machine does not change what a given number of frames achieves.
  void Frame() {
    rt->mainThread().WaitSettled(2000ms);
    rt->Frame(kFrame);
  }
  void Frames(int n) {
    for (int i = 0; i < n; ++i) Frame();
  }
  // Starts the flow and lets every step that needs no player run.
  GDPRScript& StartFlow() {
    // The runtime owns the object and its script, so the returned reference is good only until
    // `rt` is reset or the object is destroyed.
    auto* script = rt->CreateObject("Consent").AddComponent<GDPRScript>();
    Frames(30);
    return *script;
  }
  ConsentFormOverlay* Form() { return rt->FindObjectOfType<ConsentFormOverlay>(); }
  // `button` is a child of the form's card, so "ConsentButton" is looked up as
  // "Card/ConsentButton". A failed ASSERT here leaves only this helper: the calling test goes on.
  void Press(const char* button) {
    ConsentFormOverlay* form = Form();
    ASSERT_NE(form, nullptr);
    Transform* t = form->transform().Find(std::string("Card/") + button);
    ASSERT_NE(t, nullptr) << button;
    t->object().GetComponent<Button>()->Click();
  }
  fs::path Record() const { return dir / "consent.json"; }
  // Parsing runs with exceptions off, so a missing or damaged file gives a value that is not an
  // object and the result is "". A missing file and a record without an answer therefore look the
  // same to the caller.
  std::string RecordedAnswer() const {
    std::ifstream in(Record());
    nlohmann::json doc = nlohmann::json::parse(in, nullptr, false);
    return doc.is_object() && doc.contains("answer") ? doc["answer"].get<std::string>() : "";
  }
  // Level and whole text must both match, so a changed word in a message fails the tests that look
  // for it.
  bool LoggedError(const std::string& text) const {
    for (const LogEntry& e : log.Entries())
      if (e.level == LogLevel::Error && e.text == text) return true;
    return false;
  }

  // Members are destroyed from the bottom up: the runtime goes before the store, and the scratch
  // folder goes last.
  ScratchDir dir{"consent"};
  std::unique_ptr<Store> store = Store::Open(":memory:");
  std::unique_ptr<Runtime> rt = std::make_unique<Runtime>();
  LogCapture log;
};

// ---------------------------------------------------------------- when the form shows

TEST_F(ConsentTest, FormShowsOnlyWhileConsentIsRequired) {
  struct Case {
    const char* name;
    bool deviceIsTheTestDevice;
    bool deviceInEea;
    const char* recordBefore;  // consent.json before the start, or null
    ConsentStatus status;
    int formLoads;
    bool shown;
  };
  const Case cases[] = {
      {"test device placed in the EEA", true, false, nullptr, ConsentStatus::Required, 1, true},
      {"a device in the EEA", false, true, nullptr, ConsentStatus::Required, 1, true},
      {"outside the EEA: no form at all", false, false, nullptr, ConsentStatus::NotRequired, 0,
       false},
      {"answered on an earlier launch", true, false, R"({"answer": "doNotConsent"})",
       ConsentStatus::Obtained, 1, false},
      {"a damaged record asks again", true, false, "{not json", ConsentStatus::Required, 1, true},
  };
  // Each case is a launch of its own: the service is reset and configured, the record is put in
  // place, and only then is a new runtime built and the flow started.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ConsentSdk::Instance().Reset();
    ConsentSdkDef def = Def();
    // With an id that does not match, the debug placement does not apply and `deviceInEea` alone
    // decides the region.
    if (!c.deviceIsTheTestDevice) def.deviceHashedId = "SOME-OTHER-DEVICE";
    def.deviceInEea = c.deviceInEea;
    ConsentSdk::Instance().Configure(def);
    ConsentSdk::Instance().SetUserDir(dir.string());
    fs::remove(Record());
    // The temporary stream closes at the end of this statement, so the text is on disk before the
    // flow reads it.
    if (c.recordBefore) std::ofstream(Record()) << c.recordBefore;
    rt.reset();
    rt = std::make_unique<Runtime>();
    log.Clear();

    GDPRScript& script = StartFlow();
    EXPECT_EQ(ConsentSdk::Instance().Status(), c.status);
    EXPECT_EQ(ConsentSdk::Instance().Stats().formLoads, c.formLoads);
    // A loaded form is kept by the script even when it is not shown: the device that answered
    // earlier loads one form and shows none.
    EXPECT_EQ(script._consentForm != nullptr, c.formLoads > 0);
    EXPECT_EQ(Form() != nullptr, c.shown);
    EXPECT_EQ(ConsentSdk::Instance().Stats().formsShown, c.shown ? 1 : 0);
    // Of the two cases with a record, only the damaged one ends as Required; the answered one is
    // Obtained.
    if (c.status == ConsentStatus::Required && c.recordBefore) {
      EXPECT_TRUE(log.ContainsSubstring(Record().string())) << "the damaged file is named";
    }
    ConsentSdk::Instance().Shutdown();
  }
}

TEST_F(ConsentTest, AnswerIsStoredAndAFreshFormIsLoadedButNotShownAgain) {
  struct Case {
    const char* button;
    ConsentAnswer answer;
    const char* stored;
  };
  const Case cases[] = {
      {"ConsentButton", ConsentAnswer::Consent, "consent"},
      {"DoNotConsentButton", ConsentAnswer::DoNotConsent, "doNotConsent"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.button);
    ConsentSdk::Instance().Reset();
    ConsentSdk::Instance().Configure(Def());
    ConsentSdk::Instance().SetUserDir(dir.string());
    fs::remove(Record());
    rt.reset();
    rt = std::make_unique<Runtime>();

    GDPRScript& script = StartFlow();
    ASSERT_NE(Form(), nullptr);
    // Holding the first form keeps its memory in use, so the later form cannot get the same
    // address and the comparison below means something.
    std::shared_ptr<ConsentForm> shownForm = script._consentForm;
    EXPECT_EQ(Time::timeScale(), 1.0f) << "the form pauses nothing";
    Press(c.button);
    Frames(30);
    EXPECT_EQ(Form(), nullptr);
    EXPECT_EQ(RecordedAnswer(), c.stored);
    EXPECT_EQ(ConsentSdk::Instance().StoredAnswer(), c.answer);
    EXPECT_EQ(ConsentSdk::Instance().Status(), ConsentStatus::Obtained);
    EXPECT_EQ(ConsentSdk::Instance().Stats().formLoads, 2) << "a fresh form after dismissal";
    EXPECT_NE(script._consentForm, shownForm);
    EXPECT_EQ(ConsentSdk::Instance().Stats().formsShown, 1);

    // The next launch reads the answer back and asks nothing.
    ConsentSdk::Instance().Shutdown();
    ConsentSdk::Instance().Configure(Def());  // forgets what it read
    rt.reset();
    rt = std::make_unique<Runtime>();
    StartFlow();
    EXPECT_EQ(ConsentSdk::Instance().Status(), ConsentStatus::Obtained);
    EXPECT_EQ(Form(), nullptr);
    // Still 1 after the second launch: the counter lives through Shutdown and Configure, and the
    // new start added nothing to it.
    EXPECT_EQ(ConsentSdk::Instance().Stats().formsShown, 1);
  }
}

TEST_F(ConsentTest, RecordGoesBesideTheSavedProgressWhenNoFolderIsSet) {
  // The reset drops the folder set in SetUp and no new one is given, so the place of the record
  // has to come from the store that Prefs uses.
  ConsentSdk::Instance().Reset();
  ConsentSdk::Instance().Configure(Def());
  std::unique_ptr<Store> onDisk = Store::Open((dir / "progress.db").string());
  Prefs::Use(onDisk.get());
  StartFlow();
  EXPECT_EQ(fs::path(ConsentSdk::Instance().RecordPath()), Record());
  Press("ConsentButton");
  Frames(10);
  EXPECT_EQ(RecordedAnswer(), "consent");
  ConsentSdk::Instance().Shutdown();
  // `onDisk` is destroyed when the test body ends, so Prefs goes back to the fixture's store
  // first.
  Prefs::Use(store.get());
}

// ---------------------------------------------------------------- failures

TEST_F(ConsentTest, EachFailingStepIsLoggedAsAnErrorAndStopsTheFlow) {
  struct Case {
    ConsentFailure failure;
    const char* error;
    int formLoads;
  };
  // The load count tells how far the flow got. A failed update stops it before any load, while a
  // load that fails is still counted as one.
  const Case cases[] = {
      {ConsentFailure::UpdateFails,
       "Consent information could not be updated: the network is unreachable.", 0},
      {ConsentFailure::FormLoadFails, "The consent form could not be loaded.", 1},
      // A form that cannot be shown is dismissed with the error, and no new form is loaded.
      {ConsentFailure::ShowFails, "The consent form could not be presented.", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.error);
    ConsentSdk::Instance().Reset();
    ConsentSdk::Instance().Configure(Def());
    ConsentSdk::Instance().SetUserDir(dir.string());
    ConsentSdk::Instance().SetFailure(c.failure);
    rt.reset();
    rt = std::make_unique<Runtime>();
    log.Clear();
    StartFlow();
    EXPECT_TRUE(LoggedError(c.error));
    EXPECT_EQ(ConsentSdk::Instance().Stats().formLoads, c.formLoads);
    EXPECT_EQ(Form(), nullptr);
    EXPECT_FALSE(fs::exists(Record()));
    ConsentSdk::Instance().Shutdown();
  }
}

TEST_F(ConsentTest, ScriptGoneBeforeTheAnswerLandsIsLeftAlone) {
  ConsentSdkDef def = Def();
  // At 60 frames a second 0.3 seconds are 18 frames. The object is gone after two, and the 30 that
  // follow run well past the moment of the answer.
  def.updateDelaySeconds = 0.3;
  ConsentSdk::Instance().Configure(def);
  auto* script = rt->CreateObject("Consent").AddComponent<GDPRScript>();
  rt->Frame(kFrame);  // Start: the update is out
  Destroy(script->objectRef());
  rt->Frame(kFrame);  // gone, well before the answer
  Frames(30);
  // One update shows that the request really went out; no form load shows that its answer started
  // nothing for the destroyed script.
  EXPECT_EQ(ConsentSdk::Instance().Stats().updates, 1);
  EXPECT_EQ(ConsentSdk::Instance().Stats().formLoads, 0);
  EXPECT_EQ(Form(), nullptr);
}

}  // namespace
}  // namespace ink
