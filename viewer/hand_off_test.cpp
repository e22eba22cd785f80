/*
 * Runs StartViewer, and HandOffSearchText through it, against a fake host that scripts which
 * windows exist and which answer. A test sets the windows for the first and for the later
 * enumerations, may mark some as silent or the own window as unable to listen, and then starts
 * with a command line. It judges the outcome by the return value and by what the host recorded.
 */
#include "viewer/hand_off.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace {

// Windows that come and go as a test says.
class FakeHost : public ViewerStartHost {
 public:
  // The first call answers with first and later calls with second, so windows can vanish or appear
  // between StartViewer's decision and its hand-off. The created window joins the later answers,
  // at the end.
  std::vector<std::string> FindMainWindows() override {
    ++enumerations;
    if (enumerations == 1) return first;
    std::vector<std::string> now = second;
    if (!created.empty() && !cannotListen) now.push_back(created);
    return now;
  }
  std::string CreateMainWindow() override {
    ++windowsCreated;
    created = "own";
    if (cannotListen) return std::string();  // nobody finds it, itself included
    return created;
  }
  bool SendSearchText(const std::string& window, const std::u16string& text) override {
    // A refused text is not recorded, so received holds deliveries only, in their order.
    if (silent.count(window)) return false;
    received.emplace_back(window, text);
    return true;
  }
  void BringToFront(const std::string& window) override { fronted.push_back(window); }

  std::vector<std::string> first, second;
  std::set<std::string> silent;  // windows that do not answer
  bool cannotListen = false;
  int enumerations = 0;
  int windowsCreated = 0;
  std::string created;
  std::vector<std::pair<std::string, std::u16string>> received;
  std::vector<std::string> fronted;
};

using Received = std::vector<std::pair<std::string, std::u16string>>;

TEST(HandOffTest, EmptyCommandLineOpensAWindowAndSendsNothing) {
  FakeHost host;
  host.first = host.second = {"a"};
  EXPECT_TRUE(StartViewer("", host));
  EXPECT_EQ(host.windowsCreated, 1);
  // The empty command line settles the matter before the windows are even asked for.
  EXPECT_EQ(host.enumerations, 0);
  EXPECT_TRUE(host.received.empty());
}

TEST(HandOffTest, WithoutRunningWindowsTheNewWindowSearchesTheText) {
  FakeHost host;
  // The three bytes are the UTF-8 form of U+8F9E, which the host must receive as one UTF-16 unit.
  EXPECT_TRUE(StartViewer("-s\"\xE8\xBE\x9E\"", host));
  EXPECT_EQ(host.windowsCreated, 1);
  EXPECT_EQ(host.received, (Received{{"own", u"\u8F9E"}}));
  FakeHost empty;
  EXPECT_TRUE(StartViewer("word", empty));
  EXPECT_EQ(empty.received, (Received{{"own", u""}}));  // the empty text is sent too
}

TEST(HandOffTest, AWindowThatCannotListenStillSearchesItsOwnText) {
  FakeHost host;
  host.cannotListen = true;
  EXPECT_TRUE(StartViewer("-s\"x\"", host));
  EXPECT_EQ(host.windowsCreated, 1);
  // The own window's id is the empty string here; StartViewer adds it to the list itself, as the
  // enumeration does not show it.
  EXPECT_EQ(host.received, (Received{{"", u"x"}}));
  FakeHost withOthers;  // a window that appeared meanwhile is still the first
  withOthers.cannotListen = true;
  withOthers.second = {"b"};
  EXPECT_TRUE(StartViewer("-f -s\"x\"", withOthers));
  // With -f both take the text, and b comes first because the own window is appended after those
  // found.
  EXPECT_EQ(withOthers.received, (Received{{"b", u"x"}, {"", u"x"}}));
}

TEST(HandOffTest, RunningWindowsTakeTheTextAndNoWindowOpens) {
  FakeHost host;
  host.first = host.second = {"a", "b"};
  EXPECT_FALSE(StartViewer("-s\"x\"", host));
  EXPECT_EQ(host.windowsCreated, 0);
  EXPECT_EQ(host.received, (Received{{"a", u"x"}}));

  FakeHost all;
  all.first = all.second = {"a", "b"};
  EXPECT_FALSE(StartViewer("-f -g -s\"x\"", all));
  EXPECT_EQ(all.received, (Received{{"a", u"x"}, {"b", u"x"}}));
  EXPECT_EQ(all.fronted, (std::vector<std::string>{"a", "b"}));  // the last ends in front
}

TEST(HandOffTest, TheTextIsNotLostWhenTheWindowsAreGoneOrSilent) {
  FakeHost gone;  // found at first, gone by the hand-off
  // second stays empty, so the hand-off has no recipient and returns 0, which makes StartViewer
  // open a window.
  gone.first = {"a"};
  EXPECT_TRUE(StartViewer("-s\"x\"", gone));
  EXPECT_EQ(gone.windowsCreated, 1);
  EXPECT_EQ(gone.received, (Received{{"own", u"x"}}));

  FakeHost silent;  // the first window does not answer: the next one takes it
  silent.first = silent.second = {"a", "b"};
  silent.silent = {"a"};
  EXPECT_FALSE(StartViewer("-s\"x\"", silent));
  EXPECT_EQ(silent.received, (Received{{"b", u"x"}}));

  FakeHost none;  // no window answers
  none.first = none.second = {"a"};
  none.silent = {"a"};
  EXPECT_TRUE(StartViewer("-s\"x\"", none));
  // The window a is found both times but refuses; the second try goes to the new window alone.
  EXPECT_EQ(none.received, (Received{{"own", u"x"}}));
}

}  // namespace
