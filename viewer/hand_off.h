// The start of the viewer: a start with a command line hands its search
// text to the running windows and opens no window of its own; otherwise it
// opens its window (and searches the text there).
#pragma once

#include <string>
#include <vector>

#include "viewer/command_line.h"

// What the start needs of the windows; the program gives the real ones,
// tests give fakes.
class ViewerStartHost {
 public:
  virtual ~ViewerStartHost() = default;
  // The viewer's main windows in enumeration order, this process's own
  // window among them once it exists.
  virtual std::vector<std::string> FindMainWindows() = 0;
  // Creates this process's main window and returns its id.
  virtual std::string CreateMainWindow() = 0;
  // Sends the text (cdSearchText) and waits until the window has searched
  // it. False when it did not arrive: the window is gone or did not answer
  // within the time-out.
  virtual bool SendSearchText(const std::string& window, const std::u16string& text) = 0;
  virtual void BringToFront(const std::string& window) = 0;
};

// Sends the command line's text to the windows in order: to the first one
// that takes it, or with -f to every one; with -g each window that took it
// is brought to the front. Returns how many windows took it.
size_t HandOffSearchText(const std::vector<std::string>& windows, const VRCommandLine& commandLine,
                         ViewerStartHost& host);

// The program entry's decisions. Returns true when this process has a
// main window of its own (and runs the message loop).
//
// A command line is empty when it has no character. When the windows found
// at first have all gone (or none took the text) by the time it is sent,
// the start opens its own window and searches the text there rather than
// losing it.
bool StartViewer(const std::string& commandLine, ViewerStartHost& host);
