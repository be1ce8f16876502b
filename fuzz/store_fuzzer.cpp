// A saved-progress file from outside (damaged, truncated, another tool's): opened, read,
// written one key and a batch at a time, and opened again. Whatever it holds, never a crash.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>

#include "engine/core/log.h"
#include "engine/store/store.h"
#include "fuzz/fuzz_world.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  namespace fs = std::filesystem;
  static const ink::fuzz::ScratchDir scratch = [] {
    ink::SetLogToStderr(false);
    return ink::fuzz::ScratchDir("inkfall-fuzz-store-");
  }();
  const std::string& dir = scratch.path();
  // A fresh folder each time: a bad file is moved aside next to it.
  for (const fs::directory_entry& e : fs::directory_iterator(dir)) fs::remove_all(e.path());
  const std::string path = dir + "/progress.db";
  ink::fuzz::WriteFile(path, data, size);
  {
    auto store = ink::Store::Open(path);
    store->GetInt("totalCoinsDTS", 0);
    store->HasKey("lvlNo");
    store->SetInt("currentLevelNumberDTS", 7);
    store->BeginBatch();
    store->SetInt("totalCoinsDTS", 50);
    store->SetInt("randomLevelNumberDTS", 2);
    store->EndBatch();
    store->GetInt("currentLevelNumberDTS", 0);
  }
  auto again = ink::Store::Open(path);
  again->GetInt("totalCoinsDTS", 0);
  return 0;
}
