/*
 * Drives the consent flow as a chain of asynchronous steps: Start requests the update, LoadForm
 * fetches a form, OnFormLoaded shows it if consent is required, and its dismissal leads back to
 * LoadForm. Each callback holds the shared Link and a Ref to the script, copies the error and
 * posts the remaining work, which first checks that the script still exists. An error is logged
 * and ends the chain at that step.
 */
#include "game/services/gdpr_script.h"

#include <mutex>
#include <optional>

#include "engine/core/log.h"
#include "engine/core/runtime.h"

namespace ink {

INK_COMPONENT(GDPRScript) {}

// Handed to the consent service's thread: posts onto this script's frame loop until the
// script is gone.
struct GDPRScript::Link {
  explicit Link(MainThreadQueue* q) : queue(q) {}
  void Post(std::function<void()> fn) {
    // Held across the queue call, so Close waits for a post under way, and once Close returns no
    // callback reaches the queue.
    std::lock_guard lock(mutex);
    if (queue) queue->Post(std::move(fn));
  }
  void Close() {
    std::lock_guard lock(mutex);
    queue = nullptr;
  }
  std::mutex mutex;
  MainThreadQueue* queue;
};

std::shared_ptr<GDPRScript::Link> GDPRScript::LinkToGame() {
  // Made on first use and then shared, so a single Close cuts off every callback handed out.
  if (!*link_) *link_ = std::make_shared<Link>(&Runtime::Get().mainThread());
  return *link_;
}

void GDPRScript::Reflect(FieldVisitor& v) {
  v("testDeviceHashedId", testDeviceHashedId);
}

void GDPRScript::OnDestroy() {
  if (*link_) (*link_)->Close();
}

void GDPRScript::OnApplicationQuit() {
  ConsentSdk::Instance().Shutdown();
}

namespace {
std::optional<FormError> Copy(const FormError* error) {
  // The posted work runs after the callback has returned, so it carries its own copy instead of
  // the pointer. Null, meaning no error, becomes an empty optional.
  return error ? std::optional<FormError>(*error) : std::nullopt;
}
}  // namespace

void GDPRScript::Start() {
  ConsentRequestParameters params;
  params.tagForUnderAgeOfConsent = false;
  params.debug.geography = DebugGeography::Eea;
  params.debug.testDeviceHashedIds = {testDeviceHashedId};

  std::shared_ptr<Link> link = LinkToGame();
  Ref<GDPRScript> self(this);
  ConsentSdk::Instance().RequestConsentInfoUpdate(params, [link, self](const FormError* error) {
    link->Post([self, err = Copy(error)] {
      GDPRScript* script = self.get();
      if (!script) return;
      if (err) {
        LogError(err->message);
        return;
      }
      if (ConsentSdk::Instance().IsConsentFormAvailable()) script->LoadForm();
    });
  });
}

void GDPRScript::LoadForm() {
  std::shared_ptr<Link> link = LinkToGame();
  Ref<GDPRScript> self(this);
  ConsentSdk::Instance().LoadConsentForm(
      [link, self](std::shared_ptr<ConsentForm> form, const FormError* error) {
        link->Post([self, form = std::move(form), err = Copy(error)] {
          GDPRScript* script = self.get();
          if (!script) return;
          if (err) {
            LogError(err->message);
            return;
          }
          script->OnFormLoaded(form);
        });
      });
}

void GDPRScript::OnFormLoaded(std::shared_ptr<ConsentForm> form) {
  _consentForm = std::move(form);
  // The form is stored before this test, so it stays held unshown when consent is not required.
  // This is also what stops the cycle of showing and reloading.
  if (ConsentSdk::Instance().Status() != ConsentStatus::Required) return;
  std::shared_ptr<Link> link = LinkToGame();
  Ref<GDPRScript> self(this);
  _consentForm->Show([link, self](const FormError* error) {
    link->Post([self, err = Copy(error)] {
      GDPRScript* script = self.get();
      if (!script) return;
      if (err) {
        LogError(err->message);
        return;
      }
      // A fresh form, ready for the next time one is needed.
      script->LoadForm();
    });
  });
}

}  // namespace ink
