/*
 * Table-driven checks of the latest-version check. The first tests call the text functions by
 * themselves: comparing versions, recognizing one, splitting delimited text and the answer's two
 * lines, and building a web address. The last one runs the whole check against FakeHost, which
 * plays the window: a case changes the fake's answers, RunVersionCheck runs, and both its result
 * and the ordered log of calls are compared. A call missing from the log, or one too many, fails
 * the case just as a wrong result does.
 */
#include "viewer/version_check.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

using Strings = std::vector<std::string>;

TEST(VersionCheckTest, CompareVersionStrings) {
  const struct {
    const char* local;
    const char* remote;
    int result;
  } cases[] = {
      {"1.6.0.0", "1.6.0.0", 0},
      {"1.6.0.0", "1.6.1.0", 1},
      {"1.9.0.0", "1.10.0.0", 1},   // numbers, not text order
      {"1.10.0.0", "1.9.0.0", 0},   // the remote one is older
      {"2.0.0.0", "1.9.9.9", 0},
      {"1.6.0.0", "1.6.0", -1},     // three parts
      {"1.6.0", "1.6.0.0", -1},
      {"1.6.0.0", "1.06.0.0", -1},  // the same values written differently
      {"1.6.0.0", "1.6.0.0 ", -1},
      {"1.6.1.0", "1.6.x.9", 0},    // a part that is no number counts as 0
      {"1.6.0.0", "1.6.0.1", 1},
      {"1.6.0.0", "1 6 0 1", 1},    // blanks separate too
      {"1.6.0.0", "", -1},
      {"1.6.0.0", "1.6.0.99999999999999999999", -1},  // too large: 0
      {"", "", 0},
  };
  for (const auto& c : cases) EXPECT_EQ(CompareVersionStrings(c.local, c.remote), c.result) << c.local << " / " << c.remote;
}

TEST(VersionCheckTest, IsVersionText) {
  // Leading zeros are allowed, and blanks around the parts are dropped by the splitting before the
  // digits are checked.
  for (const char* yes : {"1.6.0.0", "0.0.0.0", "1.06.0.0", " 1 . 6 . 0 . 0 ", "10.20.30.40"})
    EXPECT_TRUE(IsVersionText(yes)) << yes;
  // A sign is refused here, although the comparison reads "-1" as a number. "1..0.0" does have
  // four parts, but one of them is empty.
  for (const char* no : {"", "1.6.0", "1.6.0.0.0", "1.6.x.0", "1..0.0", "<html>", "1.6.0.-1", "1.6.0.+1"})
    EXPECT_FALSE(IsVersionText(no)) << no;
}

TEST(VersionCheckTest, SplitDelimitedText) {
  // Blanks beside a dot vanish, while a dot with nothing before it or at the very end gives an
  // empty piece. Quotes keep the dot in "a.b" as text. The last text is built with its length, 6,
  // since a string made from the bare literal would stop at the NUL and lose the part that must be
  // ignored.
  const std::pair<std::string, Strings> cases[] = {
      {"1.6.0.0", {"1", "6", "0", "0"}},
      {"  1. 6 .0", {"1", "6", "0"}},
      {"1..2", {"1", "", "2"}},
      {"1.", {"1", ""}},
      {".1", {"", "1"}},
      {"\"a.b\".c", {"a.b", "c"}},
      {"\"x\"\"y\"", {"x\"y"}},
      {"\"open", {"open"}},
      {"", {}},
      {"   ", {}},
      {std::string("1.2\0.3", 6), {"1", "2"}},
  };
  for (const auto& [text, pieces] : cases) EXPECT_EQ(SplitDelimitedText(text, '.'), pieces) << text;
}

TEST(VersionCheckTest, SplitLatestVersionBodyWithBoundsChecks) {
  // Where the body ends right after its first line end, the second line starts at the body's size;
  // substr accepts that position and would throw for one beyond it. In "\n\n" just one line end is
  // skipped, so the second line is empty too.
  const struct {
    std::string body;
    const char* viewer;
    const char* manager;
  } cases[] = {
      {"1.6.1.0\r\n1.6.0.0\r\n", "1.6.1.0", "1.6.0.0"},
      {"1.6.1.0\n1.6.0.0\n", "1.6.1.0", "1.6.0.0"},
      {"1.6.1.0\n1.6.0.0", "1.6.1.0", "1.6.0.0"},
      {"1.6.1.0\r1.6.0.0", "1.6.1.0", "1.6.0.0"},  // a lone CR ends a line too
      {"1.6.1.0", "1.6.1.0", ""},                  // one line
      {"1.6.1.0\r", "1.6.1.0", ""},
      {"1.6.1.0\r\n", "1.6.1.0", ""},
      {"\n\n", "", ""},
      {"", "", ""},
      {"a\nb\nc\n", "a", "b"},  // only two lines are read
  };
  for (const auto& c : cases) {
    const LatestVersions v = SplitLatestVersionBody(c.body);
    EXPECT_EQ(v.viewer, c.viewer) << c.body;
    EXPECT_EQ(v.manager, c.manager) << c.body;
  }
}

TEST(VersionCheckTest, WebSiteAddressNeedsAPlainWebHost) {
  EXPECT_EQ(WebSiteAddress("http://example.com", kLatestVersionPath),
            "http://example.com/vocabrine/bin/__vr_latest_version_w");
  // The host's trailing slash goes, so that the path's own slash is not doubled; the port stays.
  EXPECT_EQ(WebSiteAddress("https://127.0.0.1:8080/", kHomePagePath), "https://127.0.0.1:8080/vocabrine/");
  for (const char* bad : {"", "example.com", "ftp://example.com", "file:///etc", "http://", "http://a/b",
                          "http://a b", "http://user@a", "http://a?x", "javascript:x"})
    EXPECT_EQ(WebSiteAddress(bad, kHomePagePath), std::nullopt) << bad;
}

// Answers as told and records what the check did.
class FakeHost : public VersionCheckHost {
 public:
  // The three questions about the program files leave no entry in the log, so a check that stops
  // at a missing version is expected to log nothing.
  std::optional<std::string> ViewerVersion() override { return viewer; }
  bool ManagerExists() override { return managerExists; }
  std::optional<std::string> ManagerVersion() override { return manager; }
  LatestVersionFetch FetchLatestVersions() override {
    // Logged for a failing fetch as well, which tells a check that tried the site from one that
    // ended before it.
    said.push_back("fetch");
    LatestVersionFetch fetched;
    fetched.failure = failure;
    fetched.body = body;
    fetched.redirectScheme = redirectScheme;
    fetched.site = site;
    fetched.timeoutSeconds = timeoutSeconds;
    return fetched;
  }
  // The whole text is logged, so a case checks which message was shown and not merely that there
  // was one.
  void Tell(const std::string& text) override { said.push_back("tell " + text); }
  bool Ask(const std::string& text) override {
    said.push_back("ask " + text);
    // With true, "home page" must follow in the log; with false, the check goes straight on to
    // "recorded".
    return yes;
  }
  void OpenHomePage() override { said.push_back("home page"); }
  void RecordCheck() override { said.push_back("recorded"); }

  std::optional<std::string> viewer = "1.6.0.0";
  bool managerExists = true;
  std::optional<std::string> manager = "1.6.0.0";
  std::string body = "1.6.0.0\r\n1.6.0.0\r\n";
  // Must be set to kNone here, since a LatestVersionFetch starts out as kConnection, which is a
  // failure.
  LatestVersionFetch::Failure failure = LatestVersionFetch::Failure::kNone;
  std::string redirectScheme;
  std::string site;
  int timeoutSeconds = 0;
  bool yes = false;
  // Calls in the order they came, with their texts. The order matters: the question has to come
  // before "recorded".
  Strings said;
};

TEST(VersionCheckTest, RunVersionCheckTellsRecordsAndAsks) {
  // The prefixes must match what FakeHost writes in Tell and Ask, down to the blank.
  const std::string upToDate = std::string("tell ") + kUpToDateText;
  const std::string question = std::string("ask ") + kNewerReleasedText;
  const std::string noVersion = std::string("tell ") + kNoLatestVersionText;
  const struct {
    const char* name;
    // Changes the fake before the check runs; an empty function leaves the defaults.
    std::function<void(FakeHost&)> set;
    bool silent;
    VersionCheckResult result;
    // The complete log expected. An empty list means that the check ended at the program files,
    // with neither a fetch nor a message.
    Strings said;
  } cases[] = {
      {"current", [](FakeHost&) {}, false, VersionCheckResult::kChecked, {"fetch", upToDate, "recorded"}},
      {"current, silent", [](FakeHost&) {}, true, VersionCheckResult::kChecked, {"fetch", "recorded"}},
      {"newer viewer, no", [](FakeHost& h) { h.body = "1.6.1.0\n1.6.0.0"; }, false, VersionCheckResult::kChecked,
       {"fetch", question, "recorded"}},
      {"newer manager, yes, silent",
       [](FakeHost& h) {
         // The viewer is equal and the manager newer: one newer program is enough for the
         // question, which comes even though this check is silent. The page opens before the check
         // is recorded.
         h.body = "1.6.0.0\n1.7.0.0";
         h.yes = true;
       },
       true, VersionCheckResult::kChecked, {"fetch", question, "home page", "recorded"}},
      // Not comparable and the other equal: nothing said, still recorded.
      {"malformed", [](FakeHost& h) { h.body = "1.6.0\n1.6.0.0"; }, false, VersionCheckResult::kChecked,
       {"fetch", "recorded"}},
      {"one line unlike a version", [](FakeHost& h) { h.body = "1.6.0.0\n<html>"; }, false,
       VersionCheckResult::kChecked, {"fetch", "recorded"}},
      {"versions written differently", [](FakeHost& h) { h.body = "1.06.0.0\n1.6.00.0"; }, false,
       VersionCheckResult::kChecked, {"fetch", "recorded"}},
      // No version at all: not a check; said when asked for.
      {"markup", [](FakeHost& h) { h.body = "<!DOCTYPE html>\n<html><body>Sign in</body></html>"; }, false,
       VersionCheckResult::kNoLatestVersion, {"fetch", noVersion}},
      {"markup, silent", [](FakeHost& h) { h.body = "<html>\n</html>"; }, true, VersionCheckResult::kNoLatestVersion,
       {"fetch"}},
      // Four pieces at the blanks, no number among them: compared, an older
      // version; still no version.
      {"markup of four words", [](FakeHost& h) { h.body = "<p>\n<b>Please sign in here</b>"; }, false,
       VersionCheckResult::kNoLatestVersion, {"fetch", noVersion}},
      // The same text as the local version counts, whatever its form.
      {"equal texts", [](FakeHost& h) { h.viewer = h.manager = "1.6"; h.body = "1.6\n1.6"; }, false,
       VersionCheckResult::kChecked, {"fetch", upToDate, "recorded"}},
      {"empty body", [](FakeHost& h) { h.body = ""; }, false, VersionCheckResult::kNoLatestVersion, {"fetch", noVersion}},
      {"three parts each", [](FakeHost& h) { h.body = "1.6.0\n1.6.0"; }, false, VersionCheckResult::kNoLatestVersion,
       {"fetch", noVersion}},
      {"no viewer version", [](FakeHost& h) { h.viewer.reset(); }, false, VersionCheckResult::kNoVersion, {}},
      {"no manager", [](FakeHost& h) { h.managerExists = false; }, false, VersionCheckResult::kNoManager,
       {std::string("tell ") + kManagerMissingText}},
      {"no manager, silent", [](FakeHost& h) { h.managerExists = false; }, true, VersionCheckResult::kNoManager, {}},
      {"no manager version", [](FakeHost& h) { h.manager.reset(); }, false, VersionCheckResult::kNoVersion, {}},
      {"unreachable", [](FakeHost& h) { h.failure = LatestVersionFetch::Failure::kConnection; }, false, VersionCheckResult::kFetchFailed,
       {"fetch", std::string("tell ") + kConnectionFailedText}},
      {"unreachable, silent", [](FakeHost& h) { h.failure = LatestVersionFetch::Failure::kConnection; }, true, VersionCheckResult::kFetchFailed, {"fetch"}},
      {"too large", [](FakeHost& h) { h.failure = LatestVersionFetch::Failure::kTooLarge; }, false,
       VersionCheckResult::kFetchFailed, {"fetch", std::string("tell ") + kAnswerTooLargeText}},
      {"too large, silent", [](FakeHost& h) { h.failure = LatestVersionFetch::Failure::kTooLarge; }, true,
       VersionCheckResult::kFetchFailed, {"fetch"}},
      {"redirect refused",
       [](FakeHost& h) {
         h.failure = LatestVersionFetch::Failure::kRedirectRefused;
         // Appears in the message with a colon, in brackets. The next case leaves it empty, and
         // the brackets go with it.
         h.redirectScheme = "file";
       },
       false, VersionCheckResult::kFetchFailed,
       {"fetch", "tell サーバーが安全でない転送先（file:）を指定したため、接続を中止しました"}},
      {"redirect refused, target unknown", [](FakeHost& h) { h.failure = LatestVersionFetch::Failure::kRedirectRefused; },
       false, VersionCheckResult::kFetchFailed, {"fetch", "tell サーバーが安全でない転送先を指定したため、接続を中止しました"}},
      {"redirect refused, silent", [](FakeHost& h) { h.failure = LatestVersionFetch::Failure::kRedirectRefused; }, true,
       VersionCheckResult::kFetchFailed, {"fetch"}},
      // What kept the site away, each in its own words; nothing when silent
      // or when the user stopped it.
      {"no answer in time",
       [](FakeHost& h) {
         h.failure = LatestVersionFetch::Failure::kTimedOut;
         // The message takes this number from the fetch and not from kLatestVersionTimeoutMs.
         h.timeoutSeconds = 15;
       },
       false, VersionCheckResult::kFetchFailed,
       {"fetch", "tell サーバーが15秒以内に応答しなかったため、接続を中止しました"}},
      {"refused",
       [](FakeHost& h) {
         h.failure = LatestVersionFetch::Failure::kRefused;
         // The message must repeat the port too, as it is part of the address that refused.
         h.site = "http://www.quillmarsh.example:8080";
       },
       false, VersionCheckResult::kFetchFailed,
       {"fetch", "tell サーバーに接続を拒否されました（http://www.quillmarsh.example:8080）"}},
      {"bad address",
       [](FakeHost& h) {
         h.failure = LatestVersionFetch::Failure::kBadAddress;
         // A setting without a scheme. It travels in the same field as the refused site, and the
         // failure kind chooses the sentence around it.
         h.site = "www.quillmarsh.example";
       },
       false, VersionCheckResult::kFetchFailed,
       {"fetch", "tell Webサイトのアドレスが正しくないため、接続できませんでした（設定 web_host：www.quillmarsh.example）"}},
      {"no answer in time, silent", [](FakeHost& h) { h.failure = LatestVersionFetch::Failure::kTimedOut; }, true,
       VersionCheckResult::kFetchFailed, {"fetch"}},
      {"refused, silent", [](FakeHost& h) { h.failure = LatestVersionFetch::Failure::kRefused; }, true,
       VersionCheckResult::kFetchFailed, {"fetch"}},
      {"bad address, silent", [](FakeHost& h) { h.failure = LatestVersionFetch::Failure::kBadAddress; }, true,
       VersionCheckResult::kFetchFailed, {"fetch"}},
      {"stopped", [](FakeHost& h) { h.failure = LatestVersionFetch::Failure::kCancelled; }, false,
       VersionCheckResult::kFetchFailed, {"fetch"}},
  };
  for (const auto& c : cases) {
    // A new fake for each case, since the log and the changed answers would otherwise carry over
    // into the next.
    FakeHost host;
    c.set(host);
    // Has to come before the log is compared, because this call fills it.
    EXPECT_EQ(RunVersionCheck(host, c.silent), c.result) << c.name;
    EXPECT_EQ(host.said, c.said) << c.name;
  }
}

}  // namespace
