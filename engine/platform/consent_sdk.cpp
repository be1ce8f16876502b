/*
 * Plays the part of a consent service: an update decides whether the player must be asked, a load
 * hands out a form, showing it puts up an overlay, and the answer is saved as JSON. Requests
 * become tasks on one worker, which change the state under the mutex and call back only after
 * letting it go. The status, form availability, stored answer and pending dismissal callback are
 * shared between these steps. The usual order is update, load, show, answer, since a load finds a
 * form only after an update has made one available.
 */
#include "engine/platform/consent_sdk.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "engine/core/log.h"
#include "engine/core/runtime.h"
#include "engine/store/prefs.h"
#include "engine/ui/button.h"
#include "engine/ui/closable.h"
#include "engine/ui/image.h"
#include "engine/ui/ui_builder.h"

namespace ink {

namespace fs = std::filesystem;

const char* ConsentStatusName(ConsentStatus status) {
  switch (status) {
    case ConsentStatus::Unknown:
      return "Unknown";
    case ConsentStatus::NotRequired:
      return "NotRequired";
    case ConsentStatus::Required:
      return "Required";
    case ConsentStatus::Obtained:
      return "Obtained";
  }
  return "?";
}

namespace {

// Both the writer and the parser of the record use these texts; changing one makes saved answers
// unreadable, so those players would be asked again.
const char* AnswerText(ConsentAnswer a) {
  return a == ConsentAnswer::Consent ? "consent" : "doNotConsent";
}

}  // namespace

// ---------------------------------------------------------------- the form

void ConsentForm::Show(std::function<void(const FormError*)> dismissed) {
  // Needs the form to be owned by a shared pointer already, and keeps it alive through the call.
  sdk_.Show(shared_from_this(), std::move(dismissed));
}

// ---------------------------------------------------------------- the service

ConsentSdk& ConsentSdk::Instance() {
  static ConsentSdk sdk;
  return sdk;
}

void ConsentSdk::Configure(const ConsentSdkDef& def) {
  std::lock_guard lock(mutex_);
  def_ = def;
  recordLoaded_ = false;  // the record may live somewhere else now
}

ConsentSdkDef ConsentSdk::Settings() const {
  std::lock_guard lock(mutex_);
  return def_;
}

void ConsentSdk::SetUserDir(const std::string& dir) {
  std::lock_guard lock(mutex_);
  userDir_ = dir;
  recordLoaded_ = false;
}

void ConsentSdk::SetFailure(ConsentFailure failure) {
  std::lock_guard lock(mutex_);
  failure_ = failure;
}

ConsentStatus ConsentSdk::Status() const {
  std::lock_guard lock(mutex_);
  return status_;
}

bool ConsentSdk::IsConsentFormAvailable() const {
  std::lock_guard lock(mutex_);
  return formAvailable_;
}

std::optional<ConsentAnswer> ConsentSdk::StoredAnswer() const {
  std::lock_guard lock(mutex_);
  // The first read may go to disk, with the mutex held; later ones use the cached answer.
  LoadRecordLocked();
  return answer_;
}

bool ConsentSdk::IsFormShowing() const {
  std::lock_guard lock(mutex_);
  return showing_;
}

ConsentSdkStats ConsentSdk::Stats() const {
  std::lock_guard lock(mutex_);
  return stats_;
}

bool ConsentSdk::OnSdkThread() const {
  return worker_.OnWorkerThread();
}

std::string ConsentSdk::RecordPath() const {
  std::lock_guard lock(mutex_);
  return RecordPathLocked();
}

// An explicit record file wins over the user folder: with userDir_ "saves" and no recordFile the
// result is saves/consent.json. An empty result means the answer lives in memory only.
std::string ConsentSdk::RecordPathLocked() const {
  if (!def_.recordFile.empty()) return def_.recordFile;
  if (!userDir_.empty()) return (fs::path(userDir_) / "consent.json").string();
  return {};
}

void ConsentSdk::LoadRecordLocked() const {
  if (recordLoaded_) return;
  // Set before the read, so a missing or broken record is not read again, or logged again, at
  // every query.
  recordLoaded_ = true;
  answer_.reset();
  std::string path = RecordPathLocked();
  if (path.empty()) return;
  std::error_code ec;
  if (!fs::exists(path, ec)) return;
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  answer_ = ParseConsentRecord(text.str());
  if (!answer_)
    Log(Format("Consent: {0} holds no consent answer; the player will be asked again", path));
}

std::optional<ConsentAnswer> ParseConsentRecord(std::string_view text) {
  // The last argument turns exceptions off: broken text, an empty file included, comes back as a
  // discarded value and counts as no answer.
  nlohmann::json doc = nlohmann::json::parse(text, nullptr, false);
  if (doc.is_discarded() || !doc.is_object()) return std::nullopt;
  auto it = doc.find("answer");
  if (it == doc.end() || !it->is_string()) return std::nullopt;
  const std::string& answer = it->get_ref<const std::string&>();
  if (answer == AnswerText(ConsentAnswer::Consent)) return ConsentAnswer::Consent;
  if (answer == AnswerText(ConsentAnswer::DoNotConsent)) return ConsentAnswer::DoNotConsent;
  return std::nullopt;
}

void ConsentSdk::ResetConsent() {
  std::lock_guard lock(mutex_);
  answer_.reset();
  // Counts as loaded, so the old answer does not come back from disk even if removing the file
  // fails.
  recordLoaded_ = true;
  // Only Obtained rests on the answer; NotRequired and Unknown hold without one.
  if (status_ == ConsentStatus::Obtained) status_ = ConsentStatus::Required;
  std::string path = RecordPathLocked();
  std::error_code ec;
  if (!path.empty()) fs::remove(path, ec);
}

void ConsentSdk::Schedule(double delaySeconds, std::function<void()> fn) {
  worker_.Schedule(delaySeconds, std::move(fn), true);
}

void ConsentSdk::Shutdown() {
  // Must come before the lock: the tasks take this mutex, so joining the worker while holding it
  // could deadlock. Once it has stopped, no task can set the state cleared below.
  worker_.Shutdown();
  std::lock_guard lock(mutex_);
  showing_ = false;
  // The waiting callback is dropped without being called.
  dismissed_ = nullptr;
}

void ConsentSdk::Reset() {
  // Called before locking because it takes the same mutex, which is not recursive.
  Shutdown();
  std::lock_guard lock(mutex_);
  def_ = ConsentSdkDef{};
  userDir_.clear();
  failure_ = ConsentFailure::None;
  stats_ = ConsentSdkStats{};
  nextSerial_ = 1;
  status_ = ConsentStatus::Unknown;
  formAvailable_ = false;
  recordLoaded_ = false;
  answer_.reset();
}

void ConsentSdk::RequestConsentInfoUpdate(const ConsentRequestParameters& params,
                                          UpdateCallback done) {
  double delay;
  {
    std::lock_guard lock(mutex_);
    // Only the delay is fixed when the request is made; the failure mode and device settings are
    // read when the task runs, so a change in between still counts.
    delay = def_.updateDelaySeconds;
    // With no place of its own, the record goes beside the saved progress (read here, on the
    // game thread, where the store lives).
    if (def_.recordFile.empty() && userDir_.empty()) {
      std::string store = Prefs::Current().Path();
      // A store at saves/progress.db makes the folder "saves". An in-memory store has no folder to
      // borrow.
      if (!store.empty() && store != ":memory:") userDir_ = fs::path(store).parent_path().string();
    }
  }
  Schedule(delay, [this, params, done = std::move(done)] {
    std::optional<FormError> error;
    {
      std::lock_guard lock(mutex_);
      ++stats_.updates;
      // A failed update leaves the status and form availability as the last successful one set
      // them.
      if (failure_ == ConsentFailure::UpdateFails) {
        error =
            FormError{2, "Consent information could not be updated: the network is unreachable."};
      } else {
        LoadRecordLocked();
        const auto& ids = params.debug.testDeviceHashedIds;
        // The debug geography counts only for a device whose hashed id is listed. A listed device
        // in the EEA with a geography other than Disabled or Eea is treated as outside, and ends
        // as NotRequired.
        bool listed = std::find(ids.begin(), ids.end(), def_.deviceHashedId) != ids.end();
        bool inEea = def_.deviceInEea;
        if (listed && params.debug.geography != DebugGeography::Disabled)
          inEea = params.debug.geography == DebugGeography::Eea;
        // A child's device gets no personalised ads, so there is nothing to ask.
        bool asks = inEea && !params.tagForUnderAgeOfConsent;
        if (!asks)
          status_ = ConsentStatus::NotRequired;
        else
          status_ = answer_ ? ConsentStatus::Obtained : ConsentStatus::Required;
        // Does not look at the answer: a player who has already answered can still be given a
        // form, and so change their mind.
        formAvailable_ = asks && def_.formAvailable;
      }
    }
    // The error lives in this task, so the pointer is good only during the call; a handler that
    // needs it later must copy it.
    if (done) done(error ? &*error : nullptr);
  });
}

void ConsentSdk::LoadConsentForm(LoadCallback done) {
  double delay;
  {
    std::lock_guard lock(mutex_);
    delay = def_.formLoadDelaySeconds;
  }
  Schedule(delay, [this, done = std::move(done)] {
    // Exactly one of form and error is set by the end. Serials go only to forms handed out, so a
    // failed load uses none up.
    std::shared_ptr<ConsentForm> form;
    std::optional<FormError> error;
    {
      std::lock_guard lock(mutex_);
      ++stats_.formLoads;
      if (failure_ == ConsentFailure::FormLoadFails)
        error = FormError{3, "The consent form could not be loaded."};
      else if (!formAvailable_)
        error = FormError{4, "No consent form is available; update the consent information first."};
      else
        form.reset(new ConsentForm(*this, nextSerial_++));
    }
    if (done) done(form, error ? &*error : nullptr);
  });
}

void ConsentSdk::Show(std::shared_ptr<ConsentForm> form,
                      std::function<void(const FormError*)> dismissed) {
  std::optional<FormError> refused;
  {
    // The checks and the marking below share one lock, so two calls cannot both pass and put up
    // two forms.
    std::lock_guard lock(mutex_);
    if (failure_ == ConsentFailure::ShowFails)
      refused = FormError{5, "The consent form could not be presented."};
    else if (form->shown_)
      refused = FormError{6, "This consent form has already been shown; load a new one."};
    else if (showing_)
      refused = FormError{7, "Another consent form is already on screen."};
    if (!refused) {
      form->shown_ = true;
      showing_ = true;
      // Moved only when the form is accepted; a refusal still has the callback to report with.
      dismissed_ = std::move(dismissed);
      ++stats_.formsShown;
    }
  }
  if (refused) {
    // A refusal is reported through the worker like other results, not from inside the caller's
    // Show. The error is captured by value because this function returns first.
    Schedule(0, [refused, dismissed = std::move(dismissed)] {
      if (dismissed) dismissed(&*refused);
    });
    return;
  }
  Runtime& rt = Runtime::Get();
  // The persistent scene keeps the overlay up across a scene change. The mutex is already free
  // here, so building the screen does not hold up the worker.
  Object& root = rt.CreateObject("ConsentFormOverlay", rt.persistentScene());
  root.AddComponent<ConsentFormOverlay>()->Build();
}

void ConsentSdk::Answer(ConsentAnswer answer) {
  // Saving and calling back happen in a worker task, outside the button's click handler.
  Schedule(0, [this, answer] {
    std::function<void(const FormError*)> dismissed;
    std::string path, problem;
    {
      std::lock_guard lock(mutex_);
      ++stats_.answers;
      answer_ = answer;
      recordLoaded_ = true;
      // NotRequired stays as it is: an answer does not make consent necessary.
      if (status_ == ConsentStatus::Required || status_ == ConsentStatus::Unknown)
        status_ = ConsentStatus::Obtained;
      showing_ = false;
      // Takes the callback out under the lock and leaves the member empty, so it runs once, after
      // the lock is released. By then showing_ is false, and the handler may show another form.
      dismissed.swap(dismissed_);
      path = RecordPathLocked();
      if (!path.empty()) {
        nlohmann::json doc = {{"answer", AnswerText(answer)},
                              {"answeredAt", int64_t(std::time(nullptr))}};
        std::error_code ec;
        // The error is not checked here, because a folder that could not be made shows up as a
        // failed open just below.
        fs::create_directories(fs::path(path).parent_path(), ec);
        std::ofstream out(path, std::ios::trunc);
        out << doc.dump(2) << "\n";
        out.flush();
        // Tested after the flush, so one check covers a failed open, a failed write and a full
        // disk. The answer in memory stands either way.
        if (!out)
          problem = Format(
              "Consent: cannot write {0}: {1}; the answer is kept until the game "
              "closes",
              path, std::strerror(errno));
      }
    }
    if (!problem.empty()) Log(problem);
    if (dismissed) dismissed(nullptr);
  });
}

// ---------------------------------------------------------------- the consent screen

namespace {

constexpr Color kShade{0.03f, 0.04f, 0.08f, 0.82f};
constexpr Color kInk{0.12f, 0.13f, 0.2f, 1};

}  // namespace

void ConsentFormOverlay::Build() {
  Object& root = object();
  ui::Overlay(root, 30001);  // above the game and above an ad
  ui::Box(root, "Shade", ui::Fill(), kShade);
  Object& card = ui::Picture(root, "Card", ui::Centered({0, 0}, {940, 1180}), "ui/panel").object();

  ui::Label(card, "Title", ui::Anchored({0.5f, 1}, {0, -120}, {820, 120}), "Your data, your call",
            {64, kInk, true});
  ui::TextStyle body{40, kInk};
  body.lineSpacing = 1.15f;
  ui::Label(card, "Body", ui::Anchored({0.5f, 1}, {0, -470}, {820, 540}),
            "Inkfall is free because it shows a video now and then. With your consent, we and "
            "our ad partners use data from this device to pick videos that suit you and to count "
            "what was shown. Without it you still get videos, just less personal ones. You can "
            "change your mind later.",
            body);

  // The handlers hold a checked reference, so a click that arrives after the overlay is gone does
  // nothing.
  Ref<ConsentFormOverlay> self(this);
  ui::TextButton(card, "ConsentButton", ui::Anchored({0.5f, 0}, {0, 300}, {760, 130}),
                 {"ui/button_blue"}, "Consent", {52, Color::White(), true}, [self] {
                   if (self) self->Agree();
                 });
  Button& decline =
      ui::TextButton(card, "DoNotConsentButton", ui::Anchored({0.5f, 0}, {0, 130}, {760, 130}),
                     {"ui/button"}, "Do not consent", {52, kInk, true}, [self] {
                       if (self) self->Decline();
                     });
  // Esc or B declines, as closing the form would; nothing behind it hears the key.
  root.AddComponent<Closable>()->closeButton = Ref<PointerTarget>(&decline);
}

void ConsentFormOverlay::Agree() {
  Answer(ConsentAnswer::Consent);
}
void ConsentFormOverlay::Decline() {
  Answer(ConsentAnswer::DoNotConsent);
}

void ConsentFormOverlay::Answer(ConsentAnswer answer) {
  // A second click, or the close key after a click, would otherwise schedule another answer and
  // count it twice. The flag also tells OnDestroy that the scheduled answer does the clean-up.
  if (answered_) return;
  answered_ = true;
  ConsentSdk::Instance().Answer(answer);
  Destroy(objectRef());
}

// After an answer it leaves the shared state alone: the scheduled task still needs the dismissal
// callback, and clearing it here could lose the call.
void ConsentFormOverlay::OnDestroy() {
  // Torn down with the game, unanswered: the form is simply gone.
  if (answered_) return;
  ConsentSdk& sdk = ConsentSdk::Instance();
  std::lock_guard lock(sdk.mutex_);
  // Without this the service would go on believing a form is on screen and refuse the next one
  // with error 7.
  sdk.showing_ = false;
  sdk.dismissed_ = nullptr;
}

}  // namespace ink
