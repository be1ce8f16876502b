#pragma once
// Local stand-in for the ads network's user-consent service.
//
// Like the real kind it is asynchronous: updating the consent information and loading the
// consent form take a while and complete on the service's own thread. Consent is "required"
// for a device in the European Economic Area until the player has answered the form; the
// answer is the service's own record, kept in a JSON file (USERDIR/consent.json), so the form
// is not asked again on the next launch. Showing the form puts a full-screen consent screen up;
// the player's answer is stored, then the form reports that it was dismissed.
//
// Threads: requests and the player's answer come from the game thread; callbacks run on the
// service's thread with no lock held (headless, on the game thread between two frames, see
// TimedWorker), holding a work token on the game's main-thread queue until they return. Shutdown()
// (or Reset()) must run before the runtime that asked for anything is destroyed.
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/component.h"
#include "engine/platform/timed_worker.h"

namespace ink {

class ConsentSdk;

struct FormError {
  int code = 0;
  std::string message;
};

enum class ConsentStatus { Unknown, NotRequired, Required, Obtained };
const char* ConsentStatusName(ConsentStatus status);

// Where the debug settings place the listed test devices.
enum class DebugGeography { Disabled, Eea, NotEea };

struct ConsentDebugSettings {
  DebugGeography geography = DebugGeography::Disabled;
  std::vector<std::string> testDeviceHashedIds;
};

struct ConsentRequestParameters {
  bool tagForUnderAgeOfConsent = false;
  ConsentDebugSettings debug;
};

enum class ConsentAnswer { Consent, DoNotConsent };

// The answer a consent record's text holds ({"answer": "consent"} or "doNotConsent"); none for
// anything else, damaged or not.
std::optional<ConsentAnswer> ParseConsentRecord(std::string_view text);

// Which step fails (taken when the step is asked for).
enum class ConsentFailure { None, UpdateFails, FormLoadFails, ShowFails };

struct ConsentSdkDef {
  // The consent record; "" keeps it beside the saved progress, in memory when that has no file.
  std::string recordFile;
  std::string deviceHashedId = "INKFALL-DESKTOP-0001";  // how debug settings name this device
  bool deviceInEea = false;         // where the device is when no debug setting says otherwise
  bool formAvailable = true;        // the network has a form for where consent applies
  double updateDelaySeconds = 0.3;  // real seconds
  double formLoadDelaySeconds = 0.3;
};

struct ConsentSdkStats {
  int updates = 0;
  int formLoads = 0;
  int formsShown = 0;
  int answers = 0;
};

// A loaded consent form. Show it once; load a new one for the next time.
class ConsentForm : public std::enable_shared_from_this<ConsentForm> {
 public:
  // Game thread. The dismissal comes on the service's thread, with an error when the form
  // could not be shown.
  void Show(std::function<void(const FormError*)> dismissed);
  uint64_t serial() const { return serial_; }

 private:
  friend class ConsentSdk;
  ConsentForm(ConsentSdk& sdk, uint64_t serial) : sdk_(sdk), serial_(serial) {}
  ConsentSdk& sdk_;
  const uint64_t serial_;
  bool shown_ = false;  // guarded by the service's mutex
};

class ConsentFormOverlay;

class ConsentSdk {
 public:
  using UpdateCallback = std::function<void(const FormError* error)>;
  using LoadCallback = std::function<void(std::shared_ptr<ConsentForm> form, const FormError*)>;

  static ConsentSdk& Instance();  // one per process

  ConsentSdk() = default;
  ConsentSdk(const ConsentSdk&) = delete;
  ConsentSdk& operator=(const ConsentSdk&) = delete;

  void Configure(const ConsentSdkDef& def);
  ConsentSdkDef Settings() const;
  // Where USERDIR/consent.json lives, unless the settings name a file of their own.
  void SetUserDir(const std::string& dir);
  void SetFailure(ConsentFailure failure);

  // Game thread (they need a current runtime); callbacks come later on the service's thread.
  void RequestConsentInfoUpdate(const ConsentRequestParameters& params, UpdateCallback done);
  void LoadConsentForm(LoadCallback done);

  // As of the last completed update.
  ConsentStatus Status() const;
  bool IsConsentFormAvailable() const;
  // What the player answered, from the record; none until they have.
  std::optional<ConsentAnswer> StoredAnswer() const;
  // Forgets the answer (and its file), as a privacy-settings reset does.
  void ResetConsent();
  bool IsFormShowing() const;
  ConsentSdkStats Stats() const;
  bool OnSdkThread() const;
  std::string RecordPath() const;

  void Shutdown();
  void Reset();

 private:
  friend class ConsentForm;
  friend class ConsentFormOverlay;
  // Runs fn on the service's thread after the delay, holding a token until it has run.
  void Schedule(double delaySeconds, std::function<void()> fn);
  void Show(std::shared_ptr<ConsentForm> form, std::function<void(const FormError*)> dismissed);
  // From the consent screen, on the game thread.
  void Answer(ConsentAnswer answer);
  // Reads the record on the service's thread; locked.
  void LoadRecordLocked() const;
  std::string RecordPathLocked() const;

  mutable std::mutex mutex_;
  ConsentSdkDef def_;
  std::string userDir_;
  ConsentFailure failure_ = ConsentFailure::None;
  ConsentSdkStats stats_;
  ConsentStatus status_ = ConsentStatus::Unknown;
  bool formAvailable_ = false;
  mutable bool recordLoaded_ = false;
  mutable std::optional<ConsentAnswer> answer_;
  uint64_t nextSerial_ = 1;
  bool showing_ = false;
  std::function<void(const FormError*)> dismissed_;  // of the form on screen
  // The service's thread. Last, so it is joined before the state its tasks use goes.
  TimedWorker worker_;
};

// The full-screen consent screen. Kept across scene loads; pauses nothing.
class ConsentFormOverlay : public Component {
 public:
  void OnDestroy() override;
  // The player's two buttons.
  void Agree();
  void Decline();

 private:
  friend class ConsentSdk;
  void Build();
  void Answer(ConsentAnswer answer);
  bool answered_ = false;
};

}  // namespace ink
