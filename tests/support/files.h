#pragma once
// The tests' file helpers: a file read whole, a file written whole, and a scratch folder of a
// test's own that removes itself. Any thread; paths are plain filesystem paths.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>
#include <system_error>

namespace ink {

// A file's whole text; empty when it cannot be read.
inline std::string ReadText(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Replaces a file's text, making the folders on the way. False when it cannot be written.
inline bool WriteText(const std::filesystem::path& path, std::string_view text) {
  std::error_code ignored;
  if (path.has_parent_path()) std::filesystem::create_directories(path.parent_path(), ignored);
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(text.data(), std::streamsize(text.size()));
  return bool(out.flush());
}

// An empty folder under the temp directory, named after `tag`, the process and the running
// test's suite and name (so parallel test processes and tests never share one), removed with all it
// holds when it goes. Make it in a fixture's constructor or a test body, where the test's name is
// known.
class ScratchDir {
 public:
  explicit ScratchDir(const std::string& tag) {
    std::string test = "outside-a-test";
    if (const auto* info = ::testing::UnitTest::GetInstance()->current_test_info())
      test = std::string(info->test_suite_name()) + "-" + info->name();
    for (char& c : test)
      if (c == '/') c = '_';  // parameterised names hold their instance after a slash
    path_ = std::filesystem::temp_directory_path() /
            ("inkfall-" + tag + "-" + std::to_string(::getpid()) + "-" + test);
    Empty();  // of what a run that crashed left
  }
  ~ScratchDir() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;

  // Takes out everything it holds, for a test that starts over within itself.
  void Empty() const {
    std::filesystem::remove_all(path_);
    std::filesystem::create_directories(path_);
  }
  const std::filesystem::path& path() const { return path_; }
  std::string string() const { return path_.string(); }
  std::filesystem::path operator/(const std::filesystem::path& under) const {
    return path_ / under;
  }

 private:
  std::filesystem::path path_;
};

}  // namespace ink
