// The harnesses without libFuzzer (a gcc build, or a quick look): every file named (folders
// are read whole) is played once, then -runs=N inputs made from them by small random edits
// with the tokens that broke readers before. The flags are libFuzzer's, so one command line
// serves both builds: HARNESS [-runs=N] [-seed=N] [-max_len=N] FILE_OR_FOLDER...
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace {

namespace fs = std::filesystem;

std::string ReadAll(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void Run(const std::string& input) {
  LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t*>(input.data()), input.size());
}

// What readers have tripped on: numbers no float or int holds, nesting, the data's own words.
const char* const kTokens[] = {"1e999",
                               "-1e91",
                               "2147483648",
                               "-2147483649",
                               "99999999999999999999",
                               "18446744073709551615",
                               "NaN",
                               "-0",
                               "null",
                               "true",
                               "[",
                               "{",
                               "]",
                               "}",
                               "\"template\"",
                               "\"children\": [",
                               "\"position\": [",
                               "wait 2147483647",
                               "down 1e20 0",
                               "\"answer\"",
                               "\"changeQuorlin\"",
                               "SQLite format 3"};

std::string Mutate(std::string s, std::mt19937& rng, size_t maxLen) {
  auto pick = [&](size_t n) { return n == 0 ? size_t(0) : size_t(rng() % n); };
  const int edits = 1 + int(rng() % 4);
  for (int e = 0; e < edits; ++e) {
    switch (rng() % 6) {
      case 0:  // flip a bit
        if (!s.empty()) s[pick(s.size())] ^= char(1 << (rng() % 8));
        break;
      case 1:  // a byte anew
        if (!s.empty()) s[pick(s.size())] = char(rng() % 256);
        break;
      case 2:  // a byte more
        s.insert(s.begin() + long(pick(s.size() + 1)), char(rng() % 256));
        break;
      case 3:  // a stretch less
        if (!s.empty()) {
          size_t at = pick(s.size());
          s.erase(at, 1 + pick(std::min<size_t>(16, s.size() - at)));
        }
        break;
      case 4: {  // a token
        const char* t = kTokens[pick(std::size(kTokens))];
        s.insert(pick(s.size() + 1), t);
        break;
      }
      default: {  // a stretch twice
        if (s.empty()) break;
        size_t at = pick(s.size()), len = 1 + pick(std::min<size_t>(64, s.size() - at));
        s.insert(pick(s.size() + 1), s.substr(at, len));
        break;
      }
    }
  }
  if (s.size() > maxLen) s.resize(maxLen);
  return s;
}

}  // namespace

int main(int argc, char** argv) {
  long runs = 0;
  unsigned seed = 1;
  size_t maxLen = 1 << 16;
  std::vector<std::string> corpus;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a.rfind("-runs=", 0) == 0) {
      runs = std::atol(a.c_str() + 6);
    } else if (a.rfind("-seed=", 0) == 0) {
      seed = unsigned(std::atol(a.c_str() + 6));
    } else if (a.rfind("-max_len=", 0) == 0) {
      maxLen = size_t(std::atol(a.c_str() + 9));
    } else if (a.rfind("-", 0) == 0) {
      // another libFuzzer flag: no meaning here
    } else if (fs::is_directory(a)) {
      std::vector<fs::path> files;
      for (const auto& e : fs::recursive_directory_iterator(a))
        if (e.is_regular_file()) files.push_back(e.path());
      std::sort(files.begin(), files.end());  // the same order on every machine
      for (const fs::path& f : files) corpus.push_back(ReadAll(f));
    } else {
      corpus.push_back(ReadAll(a));
    }
  }
  for (const std::string& input : corpus) Run(input);
  if (corpus.empty()) corpus.push_back("");
  std::mt19937 rng(seed);
  for (long r = 0; r < runs; ++r) Run(Mutate(corpus[rng() % corpus.size()], rng, maxLen));
  std::printf("%s: %zu inputs replayed, %ld made up, no crash\n", argv[0], corpus.size(), runs);
  return 0;
}
