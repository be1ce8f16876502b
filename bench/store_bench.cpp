// What a saved-progress write and a repeated read cost on a real file.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "engine/store/store.h"

namespace {

namespace fs = std::filesystem;

// A fresh folder under the system temp dir, removed with the object.
class TempDir {
 public:
  TempDir() {
    std::string pattern = (fs::temp_directory_path() / "inkfall-store-bench-XXXXXX").string();
    if (mkdtemp(pattern.data())) path_ = pattern;
  }
  ~TempDir() {
    std::error_code ec;
    if (!path_.empty()) fs::remove_all(path_, ec);
  }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

// One committed write: what the game pays for each coin or level change.
void BM_StoreSetIntOnFile(benchmark::State& state) {
  TempDir dir;
  auto store = ink::Store::Open(dir.path() + "/progress.db");
  int32_t coins = 0;
  for (auto _ : state) store->SetInt("totalCoinsDTS", ++coins);
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_StoreSetIntOnFile);

// A key already read once: the cache answers.
void BM_StoreGetIntCached(benchmark::State& state) {
  TempDir dir;
  auto store = ink::Store::Open(dir.path() + "/progress.db");
  store->SetInt("currentLevelNumberDTS", 12);
  benchmark::DoNotOptimize(store->GetInt("currentLevelNumberDTS", 1));
  for (auto _ : state) benchmark::DoNotOptimize(store->GetInt("currentLevelNumberDTS", 1));
}
BENCHMARK(BM_StoreGetIntCached);

}  // namespace
