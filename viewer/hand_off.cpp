/*
 * Decides whether this start needs its own window, then offers the text to one window after
 * another. With a command line the windows are enumerated twice, before that decision and again
 * for the hand-off, because they may change in between.
 */
#include "viewer/hand_off.h"

#include <algorithm>
#include <optional>

size_t HandOffSearchText(const std::vector<std::string>& windows, const VRCommandLine& commandLine,
                         ViewerStartHost& host) {
  size_t delivered = 0;
  for (const std::string& window : windows) {
    // A failed window neither counts nor ends the loop: if a is silent and b answers, b takes the
    // text and the result is 1.
    if (!host.SendSearchText(window, commandLine.text)) continue;
    ++delivered;
    if (commandLine.bringToFront) host.BringToFront(window);
    if (commandLine.firstWindowOnly) break;
  }
  return delivered;
}

bool StartViewer(const std::string& commandLine, ViewerStartHost& host) {
  const bool hasCommandLine = !commandLine.empty();
  bool ownWindow = !(hasCommandLine && !host.FindMainWindows().empty());
  std::optional<std::string> own;
  if (ownWindow) own = host.CreateMainWindow();
  if (!hasCommandLine) return ownWindow;

  const VRCommandLine parsed(commandLine.c_str());
  std::vector<std::string> windows = host.FindMainWindows();
  // A window that could not listen is not found by anyone, itself
  // included; it still takes its own start's text, as the newest window.
  if (own && std::find(windows.begin(), windows.end(), *own) == windows.end()) windows.push_back(*own);
  // Only a start without its own window gets this second try.
  if (HandOffSearchText(windows, parsed, host) == 0 && !ownWindow) {
    const std::string own = host.CreateMainWindow();
    ownWindow = true;
    HandOffSearchText({own}, parsed, host);
  }
  return ownWindow;
}
