// A consent record from outside (USERDIR/consent.json): whatever it holds reads as an answer or
// as none.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "engine/platform/consent_sdk.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  ink::ParseConsentRecord({reinterpret_cast<const char*>(data), size});
  return 0;
}
