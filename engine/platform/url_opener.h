#pragma once
// Opens web pages (privacy page, more games, the store page) with the desktop's opener.
//
// Every accepted address is recorded, so tests and headless runs can see what the game asked
// for without a browser appearing. Launching is off until the runner turns it on for windowed
// play. The opener is started with an argument vector, never through a shell, so an address
// can hold any character; the game never waits for it, and a reaper thread collects it when it
// exits so no zombie is left. Thread-safe.
#include <chrono>
#include <string>
#include <vector>

namespace ink {

class UrlOpener {
 public:
  // False when refused: an empty address, or one starting with '-' (the opener would read it
  // as an option). A refused address is logged and not recorded. A failed launch logs one line
  // and still counts as accepted: play goes on either way.
  static bool Open(const std::string& url);

  // Accepted addresses, oldest first.
  static std::vector<std::string> Opened();
  static void ClearRecord();

  static void SetLaunchEnabled(bool on);  // off by default
  static bool LaunchEnabled();
  // Looked up on PATH unless it holds a '/'; "xdg-open" by default.
  static void SetOpenerProgram(std::string program);
  static std::string OpenerProgram();

  // Addresses whose opener could not be started or reported a failure, oldest first, each
  // handed out once; the runner shows them to the player (OutsidePagePopup).
  static std::vector<std::string> TakeFailures();

  // Waits until every launched opener has exited and been reaped; true when none is left.
  static bool WaitForLaunches(std::chrono::milliseconds timeout);
};

}  // namespace ink
