/*
 * Turns the window's size and fullscreen flag into a small JSON object and back. Loading starts
 * from the struct's defaults and overwrites them key by key, so absent keys need no handling.
 * Saving builds the whole text in a sibling file first, then swaps it in.
 */
#include "engine/runner/window_settings.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>

#include "engine/core/format.h"
#include "engine/core/log.h"

namespace ink {

namespace {
constexpr int kMinSide = 64, kMaxSide = 16384;  // points
}

WindowSettings LoadWindowSettings(const std::string& path, std::string* error) {
  WindowSettings s;
  std::string first;
  // Only the first problem is kept; the loop still goes on and takes the good values after it.
  auto fail = [&](const std::string& what) {
    if (first.empty()) first = path + ": " + what;
  };
  std::error_code ec;
  if (std::filesystem::exists(path, ec)) {
    std::ifstream in(path);
    // With exceptions turned off, malformed or empty input comes back as a discarded value, which
    // leaves the defaults and one error.
    nlohmann::json doc = nlohmann::json::parse(in, nullptr, false);
    if (doc.is_discarded() || !doc.is_object()) {
      fail("not a JSON object of window settings");
    } else {
      for (auto it = doc.begin(); it != doc.end(); ++it) {
        const std::string& key = it.key();
        const nlohmann::json& v = it.value();
        if (key == "width" || key == "height") {
          // Checked at 64 bits before narrowing to int: 4294968576 would otherwise wrap to 1280
          // and pass.
          if (!v.is_number_integer() || v.get<int64_t>() < kMinSide ||
              v.get<int64_t>() > kMaxSide) {
            fail(Format("/{0}: expected a whole number of points from {1} to {2}", key, kMinSide,
                        kMaxSide));
            continue;
          }
          (key == "width" ? s.width : s.height) = v.get<int>();
        } else if (key == "fullscreen") {
          if (!v.is_boolean()) {
            fail("/fullscreen: expected true or false");
            continue;
          }
          s.fullscreen = v.get<bool>();
        } else {
          fail("/" + key + ": unknown setting");
        }
      }
    }
  }
  if (error) *error = first;
  return s;
}

bool SaveWindowSettings(const std::string& path, const WindowSettings& settings) {
  nlohmann::json doc = {
      {"width", settings.width}, {"height", settings.height}, {"fullscreen", settings.fullscreen}};
  const std::string temp = path + ".new";
  {
    std::ofstream out(temp, std::ios::trunc);
    out << doc.dump(1) << "\n";
    if (!out.flush()) {
      LogWarning("window: cannot write " + temp);
      return false;
    }
  }
  std::error_code ec;
  std::filesystem::rename(temp, path, ec);
  if (ec) {
    LogWarning(Format("window: cannot replace {0}: {1}", path, ec.message()));
    // This call overwrites ec, so the rename's message has to be logged first.
    std::filesystem::remove(temp, ec);
    return false;
  }
  return true;
}

}  // namespace ink
