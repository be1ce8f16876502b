#pragma once
// What the broken-level tests of the modes share: a data folder that is the shipped one but for
// a few level files turned bad, a saved progress that starts at the level asked for, and the
// headless game over both. Game thread only.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <utility>

#include "engine/core/log.h"
#include "engine/core/runtime.h"
#include "engine/platform/ads_sdk.h"
#include "engine/runner/runner.h"
#include "engine/store/store.h"
#include "tests/game/linked_data.h"
#include "tests/support/files.h"

namespace ink {

class BrokenLevelTest : public ::testing::Test {
 protected:
  // `scene` is the mode scene, `levelKey` the saved key that picks its level.
  BrokenLevelTest(std::string scene, std::string levelKey, const std::string& tag)
      : dir(tag), scene_(std::move(scene)), levelKey_(std::move(levelKey)) {}

  void SetUp() override { SetLogToStderr(false); }
  void TearDown() override {
    runner.reset();
    AdsSdk::Instance().Reset();
    SetLogToStderr(true);
  }

  // A shipped level file with its first `from` turned into `to`: its path and its new text.
  static std::pair<const std::string, std::string> Broken(const char* file, const std::string& from,
                                                          const std::string& to) {
    std::string text = ShippedDataText(file);
    const size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << file;
    if (at != std::string::npos) text.replace(at, from.size(), to);
    return {file, text};
  }
  // The data folder: the shipped one with these files (path under data -> text) instead.
  void LinkData(const std::map<std::string, std::string>& files) {
    LinkDataWith(dir / "data", files);
  }

  void Start(int level) {
    std::filesystem::create_directories(dir / "user");
    Store::Open((dir / "user" / "progress.db").string())->SetInt(levelKey_, level);
    RunOptions o;
    o.headless = true;
    o.scene = scene_;
    o.dataDir = (dir / "data").string();
    o.userDir = (dir / "user").string();
    runner = std::make_unique<Runner>(o);
    ASSERT_EQ(runner->Init(), "");
  }
  static int LinesWith(const LogCapture& log, const std::string& part) {
    int n = 0;
    for (const std::string& line : log.Lines()) n += line.find(part) != std::string::npos;
    return n;
  }
  std::string ActiveScene() { return runner->runtime().SceneName(runner->runtime().activeScene()); }

  ScratchDir dir;
  std::unique_ptr<Runner> runner;

 private:
  std::string scene_, levelKey_;
};

}  // namespace ink
