// No outside service can hang the game: a remote configuration that never answers (a pipe
// whose writer never writes) holds up neither the frames nor the quit.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <memory>

#include "engine/core/log.h"
#include "engine/platform/remote_config.h"
#include "engine/runner/runner.h"
#include "tests/support/files.h"

namespace ink {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

class StuckServiceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetLogToStderr(false);
    fs::create_directories(dir / "user");
    pipe = (dir / "remote-config.json").string();
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    // A writer that never writes: a read of the pipe waits for ever.
    writer = ::open(pipe.c_str(), O_RDWR | O_NONBLOCK);
    ASSERT_GE(writer, 0);
  }
  void TearDown() override {
    ::close(writer);
    SetLogToStderr(true);
  }
  ScratchDir dir{"stuck"};
  std::string pipe;
  int writer = -1;
};

TEST_F(StuckServiceTest, ARemoteConfigThatNeverAnswersHoldsUpNeitherTheMenuNorTheQuit) {
  for (bool headless : {true, false}) {
    SCOPED_TRACE(headless ? "headless" : "in a window");
    if (!headless && !std::getenv("DISPLAY")) continue;  // the test command starts Xvfb
    LogCapture log;
    RunOptions o;
    o.headless = headless;
    o.dataDir = INKFALL_TEST_DATA_DIR;
    o.userDir = (dir / "user").string();
    o.remoteConfig = pipe;
    auto runner = std::make_unique<Runner>(o);
    ASSERT_EQ(runner->Init(), "");
    const auto began = Clock::now();
    auto scene = [&] { return runner->runtime().SceneName(runner->runtime().activeScene()); };
    // The splash's 2.5 s: a few hundred frames at most, each without waiting on the fetch.
    ASSERT_TRUE(runner->StepUntil([&] { return scene() == "MainMenu"; }, 20 * 60));
    for (int i = 0; i < 10; ++i) ASSERT_TRUE(runner->Step());
    if (headless) {
      EXPECT_LT(Clock::now() - began, 5s) << "frames waited on the fetch";
    }
    EXPECT_EQ(RemoteConfigService::Instance().LastFetchStatus(), FetchStatus::Pending)
        << "the fetch is still out there";
    const auto quitting = Clock::now();
    runner.reset();  // quits and stops the stand-ins
    EXPECT_LT(Clock::now() - quitting, 1s);
    EXPECT_FALSE(log.ContainsSubstring("left behind")) << "the fetch was cancelled, not abandoned";
  }
}

}  // namespace
}  // namespace ink
