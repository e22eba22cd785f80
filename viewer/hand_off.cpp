#include "viewer/hand_off.h"

size_t HandOffSearchText(const std::vector<std::string>& windows, const VRCommandLine& commandLine,
                         ViewerStartHost& host) {
  size_t delivered = 0;
  for (const std::string& window : windows) {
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
  if (ownWindow) host.CreateMainWindow();
  if (!hasCommandLine) return ownWindow;

  const VRCommandLine parsed(commandLine.c_str());
  if (HandOffSearchText(host.FindMainWindows(), parsed, host) == 0 && !ownWindow) {
    const std::string own = host.CreateMainWindow();
    ownWindow = true;
    HandOffSearchText({own}, parsed, host);
  }
  return ownWindow;
}
