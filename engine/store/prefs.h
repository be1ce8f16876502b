#pragma once
// One store for the whole game, reached from anywhere: Prefs::GetInt("totalCoinsDTS", 0).
// The app opens the file store and hands it over with Use(); until then (and in tests that
// never call Use) an in-memory store stands in, so game code never checks for one.
#include <cstdint>
#include <string_view>

#include "engine/store/store.h"

namespace ink {

class Prefs {
 public:
  // Not owned: the store must outlive its use here, or be replaced first. Null goes back
  // to the in-memory stand-in (which keeps what was written to it).
  static void Use(Store* store);
  static Store& Current();

  static int32_t GetInt(std::string_view key, int32_t defaultValue = 0) {
    return Current().GetInt(key, defaultValue);
  }
  static void SetInt(std::string_view key, int32_t value) { Current().SetInt(key, value); }
  static bool HasKey(std::string_view key) { return Current().HasKey(key); }
  static void Flush() { Current().Flush(); }

  // Writes that belong together, for one scope: Prefs::Batch batch; SetInt(...); SetInt(...);
  // they are stored together when the batch ends (see Store::BeginBatch).
  class Batch {
   public:
    Batch() : store_(Current()) { store_.BeginBatch(); }
    ~Batch() { store_.EndBatch(); }
    Batch(const Batch&) = delete;
    Batch& operator=(const Batch&) = delete;

   private:
    Store& store_;
  };
};

}  // namespace ink
