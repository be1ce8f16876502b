// The real binary, started the way tools and CI start it.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace {
namespace fs = std::filesystem;

struct Result {
  int status = -1;
  std::string output;
};

Result RunGame(const std::string& args) {
  std::string cmd = std::string(INKFALL_BINARY_DIR) + "/inkfall " + args + " 2>&1";
  Result r;
  FILE* p = popen(cmd.c_str(), "r");
  if (!p) return r;
  char buf[4096];
  while (size_t n = fread(buf, 1, sizeof buf, p)) r.output.append(buf, n);
  int st = pclose(p);
  r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
  return r;
}

std::string ReadFile(const fs::path& p) {
  std::ifstream in(p);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

class CliTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = fs::temp_directory_path() /
          ("inkfall-cli-" + std::to_string(::getpid()) + "-" +
           ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir);
    fs::create_directories(dir);
  }
  void TearDown() override { fs::remove_all(dir); }
  fs::path dir;
};

TEST_F(CliTest, HeadlessRunLogsTheSceneAndQuitsNormally) {
  Result r = RunGame("--headless --scene Sandbox --frames 30 --user-dir " + (dir / "u").string() +
                     " --log " + (dir / "log.txt").string());
  EXPECT_EQ(r.status, 0) << r.output;
  EXPECT_NE(ReadFile(dir / "log.txt").find("Loaded scene \"Sandbox\""), std::string::npos);
  EXPECT_TRUE(fs::exists(dir / "u" / "progress.db"));
}

TEST_F(CliTest, ErrorsExitNonZeroWithOneClearLine) {
  Result missing = RunGame("--headless --scene NoSuchScene --frames 1 --user-dir " + dir.string());
  EXPECT_EQ(missing.status, 1);
  EXPECT_NE(missing.output.find("NoSuchScene.json: cannot open file"), std::string::npos)
      << missing.output;
  Result usage = RunGame("--frames many");
  EXPECT_EQ(usage.status, 2);
  EXPECT_NE(usage.output.find("--frames needs a count of frames"), std::string::npos);
}

}  // namespace
