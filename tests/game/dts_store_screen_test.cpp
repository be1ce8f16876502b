// What mode 1's skin store shows matches the saved state: no video offer for a skin already
// owned, the store button wearing the selected skin's face, and the purse beside the title.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "engine/core/log.h"
#include "engine/core/object.h"
#include "engine/core/runtime.h"
#include "engine/runner/runner.h"
#include "engine/store/store.h"
#include "engine/ui/image.h"
#include "engine/ui/text.h"
#include "game/dts/game_manager_dts.h"
#include "tests/support/files.h"

namespace ink {
namespace {

namespace fs = std::filesystem;

TEST(DtsStoreScreenTest, TheStoreShowsWhatIsOwnedAndSelected) {
  SetLogToStderr(false);
  const ScratchDir dir("store");
  fs::create_directories(dir / "user");
  {
    // The progress is written before the runner exists, because the runner is later started on the
    // same user folder. The inner scope ends this handle first, so two are not held on one file.
    auto store = Store::Open((dir / "user" / "progress.db").string());
    store->SetInt("totalCoinsDTS", 150);
    store->SetInt("unlockedSkin2", 1);
  }
  RunOptions options;
  options.headless = true;
  options.dataDir = INKFALL_TEST_DATA_DIR;
  options.userDir = (dir / "user").string();
  options.scene = "GameplayDTS";
  auto runner = std::make_unique<Runner>(options);
  ASSERT_EQ(runner->Init(), "");
  // The instance is tested before started() is called on it, since the first steps may run before
  // the manager exists.
  ASSERT_TRUE(runner->StepUntil(
      [] { return GameManagerDTS::instance && GameManagerDTS::instance->started(); }, 30));
  Runtime& rt = runner->runtime();
  auto find = [&](const std::string& path) { return rt.FindByPath(path, rt.activeScene()); };
  find("Canvas/StorePanel")->SetActive(true);
  runner->Step();
  // A missing object counts as not offered, just like a hidden one. The true results for skins 1
  // and 3 show that the path pattern itself is right.
  auto offered = [&](int skin) {
    Object* o = find("Canvas/StorePanel/Card/Slots/Video" + std::to_string(skin));
    return o && o->activeInHierarchy();
  };
  auto face = [&] { return find("Canvas/HUD/StoreButton/Icon")->GetComponent<Image>()->sprite; };
  auto picture = [&](int skin) {
    return find("Canvas/StorePanel/Card/Slots/Slot" + std::to_string(skin) + "/Picture")
        ->GetComponent<Image>()
        ->sprite;
  };
  EXPECT_TRUE(offered(1));
  EXPECT_FALSE(offered(2)) << "skin 2 is owned: no FREE video for it";
  EXPECT_TRUE(offered(3));
  // No selected skin was seeded, so the button is expected to wear skin 0.
  EXPECT_EQ(face(), picture(0));
  EXPECT_EQ(find("Canvas/StorePanel/Card/StoreCoin/Amount")->GetComponent<Text>()->text, "150");

  // The seeded 150 coins cover this price.
  GameManagerDTS::instance->BuySkin(1);  // 100 coins
  runner->Step();
  EXPECT_FALSE(offered(1)) << "bought: no longer offered";
  EXPECT_EQ(face(), picture(1)) << "the store button wears the new skin";
  GameManagerDTS::instance->BuySkin(2);  // owned: a switch
  runner->Step();
  EXPECT_EQ(face(), picture(2));
  // The runner is torn down while logging is still off, which keeps its shutdown lines out of the
  // test output.
  runner.reset();
  SetLogToStderr(true);
}

}  // namespace
}  // namespace ink
