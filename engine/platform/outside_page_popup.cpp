/*
 * Shows a web address in a popup, wrapped to fit its card, with buttons to copy it or close the
 * popup. Show finds a live popup or builds one, then writes the newest address into it, so both
 * cases end in the same state. Copy works from the stored address, not from the label, whose text
 * contains line breaks. Close requests destruction of the whole object, and a later Show builds a
 * new one.
 */
#include "engine/platform/outside_page_popup.h"

#include "engine/core/log.h"
#include "engine/core/object.h"
#include "engine/core/runtime.h"
#include "engine/core/type_registry.h"
#include "engine/platform/clipboard.h"
#include "engine/ui/button.h"
#include "engine/ui/closable.h"
#include "engine/ui/image.h"
#include "engine/ui/text.h"
#include "engine/ui/ui_builder.h"

namespace ink {

INK_COMPONENT(OutsidePagePopup) {
  t.Method("Copy", &OutsidePagePopup::Copy).Method("Close", &OutsidePagePopup::Close);
}

namespace {
constexpr Color kShade{0.03f, 0.04f, 0.08f, 0.7f};
constexpr Color kInk{0.12f, 0.13f, 0.2f, 1};
constexpr Color kAddress{0.16f, 0.3f, 0.62f, 1};
constexpr size_t kAddressLine = 48;  // characters; two or three lines fit the card unshrunk
}  // namespace

// Characters are added one by one, and a line is cut as soon as it reaches perLine, at its last
// separator or, without one, at full length. With perLine 5, "ab/cdef" fills "ab/cd", is cut after
// the slash, and "cd" carries on to give "ab/" and "cdef". A perLine of 0 returns the address
// unbroken.
std::string AddressLines(const std::string& address, size_t perLine) {
  if (perLine == 0) return address;
  std::string out, line;
  size_t breakAt = std::string::npos;  // in `line`: just after its last separator
  for (char c : address) {
    line += c;
    if (c == '/' || c == '?' || c == '&' || c == '=' || c == '.' || c == '-' || c == '_' ||
        c == '+' || c == '#')
      breakAt = line.size();
    if (line.size() < perLine) continue;
    const size_t cut = breakAt != std::string::npos && breakAt < line.size() ? breakAt : perLine;
    out += line.substr(0, cut) + "\n";
    line.erase(0, cut);
    // The cut was at the last separator, so what is left in the line holds none.
    breakAt = std::string::npos;
  }
  return out + line;
}

OutsidePagePopup& OutsidePagePopup::Show(const std::string& address) {
  Runtime& rt = Runtime::Get();
  OutsidePagePopup* popup = nullptr;
  for (OutsidePagePopup* p : rt.FindObjectsOfType<OutsidePagePopup>())
    if (!p->object().destroyRequested()) popup = p;
  if (!popup) {
    rt.BeginConstruction();
    Object& root = rt.CreateObject("OutsidePagePopup");
    rt.DontDestroyOnLoad(root);
    popup = root.AddComponent<OutsidePagePopup>();
    // The address is still empty while building; the label gets its text below, as it does for a
    // reused popup.
    popup->Build();
    rt.EndConstruction();
  }
  popup->address_ = address;
  if (Text* t = popup->addressLabel_.get()) t->SetText(AddressLines(address, kAddressLine));
  // A reused popup may still say "Copied!" about the previous address.
  if (Text* t = popup->copyLabel_.get()) t->SetText("Copy address");
  Log("Outside page: showing the address that could not be opened: " + address);
  return *popup;
}

void OutsidePagePopup::Build() {
  Object& root = object();
  ui::Overlay(root, 20000);  // over the game's screens, under an ad or the consent form
  ui::Box(root, "Shade", ui::Fill(), kShade);
  Object& card = ui::Picture(root, "Card", ui::Centered({0, 0}, {1000, 560}), "ui/panel").object();
  ui::Label(card, "Title", ui::Anchored({0.5f, 1}, {0, -80}, {860, 90}), "Could not open the page",
            {56, kInk, true});
  ui::Label(card, "Body", ui::Anchored({0.5f, 1}, {0, -160}, {860, 60}),
            "Open this address in your browser:", {38, kInk});
  addressLabel_ = &ui::Label(card, "Address", ui::Centered({0, 10}, {880, 120}),
                             AddressLines(address_, kAddressLine), {36, kAddress, true});
  // The handlers hold a checked reference rather than a bare pointer, so a click after the popup
  // is gone does nothing.
  Ref<OutsidePagePopup> self(this);
  Button& copy =
      ui::TextButton(card, "CopyButton", ui::Anchored({0.5f, 0}, {-200, 110}, {360, 110}),
                     {"ui/button_blue"}, "Copy address", {42, Color::White(), true}, [self] {
                       if (self) self->Copy();
                     });
  // The caption is taken from the button's first child; if there is none the reference stays
  // empty, which Show and Copy both test for.
  copyLabel_ = copy.object().transform().children().empty()
                   ? Ref<Text>()
                   : Ref<Text>(copy.object().transform().children().front()->GetComponent<Text>());
  Button& close =
      ui::TextButton(card, "CloseButton", ui::Anchored({0.5f, 0}, {200, 110}, {360, 110}),
                     {"ui/button_green"}, "Close", {42, Color::White(), true}, [self] {
                       if (self) self->Close();
                     });
  root.AddComponent<Closable>()->closeButton = Ref<PointerTarget>(&close);
}

void OutsidePagePopup::Copy() {
  const bool taken = Clipboard::SetText(address_);
  if (Text* t = copyLabel_.get()) t->SetText(taken ? "Copied!" : "Copy failed");
  Log(std::string("Outside page: address ") + (taken ? "copied" : "not copied") + ": " + address_);
}

void OutsidePagePopup::Close() {
  Destroy(objectRef());
}

}  // namespace ink
