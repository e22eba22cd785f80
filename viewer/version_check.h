// The latest-version check: the versions marked in the viewer's and the
// manager's program files against the two lines of the latest-version file
// that the maker's web site publishes. Runs from the help menu, and
// silently when a viewer window starts alone and the set number of days
// has passed since the last check (IsAutomaticVersionCheckDue).
//
// The web site's address is the setting "web_host" (scheme and host, with a
// port where needed); the home page is "/vocabrine/" there and the
// latest-version file "/vocabrine/bin/__vr_latest_version_w".
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Beside the viewer's program file: the manager's program and the user's guide.
inline constexpr char kManagerProgramName[] = "vocashelf";
inline constexpr char kUsersGuideFileName[] = "Vocabrine ユーザーズガイド.html";

// The site named when "web_host" is not set.
inline constexpr char kDefaultWebHost[] = "http://www.quillmarsh.example";
inline constexpr char kHomePagePath[] = "/vocabrine/";
inline constexpr char kLatestVersionPath[] = "/vocabrine/bin/__vr_latest_version_w";
// The latest-version file holds two short lines; a larger answer is no such file.
inline constexpr size_t kLatestVersionMaxBytes = 64 * 1024;
inline constexpr int kLatestVersionTimeoutMs = 15000;

// The setting "web_host" of the viewer, or the default when it is absent or empty.
std::string ReadWebHost();
// host + path, when host is an http or https address without a path of its
// own (a trailing "/" is dropped); none otherwise.
std::optional<std::string> WebSiteAddress(const std::string& host, std::string_view path);

// Splits a text as a delimited-text list does: at the delimiter, and at
// blanks (bytes 1 to 32) around the pieces; a piece in double quotes may
// hold either ("" stands for one quote); a delimiter at the very end adds an
// empty piece. The text ends at a NUL byte.
std::vector<std::string> SplitDelimitedText(std::string_view text, char delimiter);

// 0: the same version, or the remote one is older; 1: the remote one is
// newer; -1: not comparable (not four dotted parts each, or parts that
// differ only in form, "06" against "6"). A part that is no decimal number
// counts as 0.
int CompareVersionStrings(const std::string& local, const std::string& remote);

// The viewer's (line 1) and the manager's (line 2) version in the body. A
// line ends at CR LF, LF or a lone CR; a missing second line is empty.
struct LatestVersions {
  std::string viewer;
  std::string manager;
};
LatestVersions SplitLatestVersionBody(std::string_view body);

// A line that names a version: four dotted decimal parts ("1.6.0.0").
bool IsVersionText(const std::string& line);

inline constexpr char kManagerMissingText[] = "Vocashelf が見つかりません";
// No connection for another reason than those told apart below (no network,
// a host not found, an HTTP error).
inline constexpr char kConnectionFailedText[] = "インターネットへの接続に失敗しました";
// No whole answer within the time (seconds).
std::string TimedOutText(int seconds);
// Nothing listens at the web site's address (scheme, host and port).
std::string RefusedText(const std::string& site);
// The setting "web_host" names no web site (the text as set).
std::string BadAddressText(const std::string& host);
// Shown while the check from the menu waits for the site, with its stop button.
inline constexpr char kCheckingText[] = "最新バージョンを確認しています…";
inline constexpr char kStopCheckingText[] = "中止";
inline constexpr char kUpToDateText[] = "お使いのVocabrineとVocashelfは最新のバージョンです";
inline constexpr char kNewerReleasedText[] =
    "VocabrineまたはVocashelfのより新しいバージョンがリリースされています。Vocabrineホームページを開きますか？";
// The site answered, but with no version in either line (a web page, say).
inline constexpr char kNoLatestVersionText[] = "サーバーの応答に最新バージョンの情報がありませんでした";
inline constexpr char kAnswerTooLargeText[] =
    "サーバーの応答が大きすぎるため、最新バージョンの情報として読み込みませんでした";
// The site sent the request on to an address that is not as safe as its own
// (a local file, https to http); scheme names it when known ("file").
std::string RedirectRefusedText(const std::string& scheme);

// What fetching the latest-version file gave.
struct LatestVersionFetch {
  enum class Failure {
    kNone,             // body holds the answer
    kConnection,       // no connection, an HTTP error
    kTimedOut,         // no whole answer in time
    kRefused,          // nothing listens at the site's address
    kBadAddress,       // "web_host" names no web site
    kTooLarge,         // more than kLatestVersionMaxBytes
    kRedirectRefused,  // sent on to an address that is not as safe
    kCancelled,        // the user stopped it: nothing to say
  };
  Failure failure = Failure::kConnection;
  std::string body;
  std::string redirectScheme;  // kRedirectRefused: the scheme it was sent to, when known
  std::string site;            // kRefused, kBadAddress: the web site as set
  int timeoutSeconds = 0;      // kTimedOut: how long it was waited for
};

// What a check asks of the window.
class VersionCheckHost {
 public:
  virtual ~VersionCheckHost() = default;
  // The file version marked in the viewer's program file; none without a mark.
  virtual std::optional<std::string> ViewerVersion() = 0;
  virtual bool ManagerExists() = 0;
  virtual std::optional<std::string> ManagerVersion() = 0;
  // The latest-version file, or what kept it away.
  virtual LatestVersionFetch FetchLatestVersions() = 0;
  // A message box with an OK button; a question with Yes and No (true: Yes).
  virtual void Tell(const std::string& text) = 0;
  virtual bool Ask(const std::string& text) = 0;
  virtual void OpenHomePage() = 0;
  // Records the time of this check (last_version_checked).
  virtual void RecordCheck() = 0;
};

enum class VersionCheckResult {
  kNoVersion,        // a program file carries no version: nothing said, nothing recorded
  kNoManager,        // the manager is missing: said unless silent, nothing recorded
  kFetchFailed,      // said (what failed) unless silent or stopped by the user, nothing recorded
  kNoLatestVersion,  // the answer names no version: said unless silent, nothing recorded
  kChecked,          // compared and recorded
};

// One check; silent (the automatic one) says only that a newer version is out.
// A check is recorded only when the answer named a version to compare with.
VersionCheckResult RunVersionCheck(VersionCheckHost& host, bool silent);

// The check in two halves, for a window that lets the fetch run while it
// goes on answering the user: first the programs' own versions (none when
// the check ends there, `ended` saying how, told as RunVersionCheck tells
// it), then what the fetch gave, told and recorded as RunVersionCheck does.
struct LocalVersions {
  std::string viewer;
  std::string manager;
};
std::optional<LocalVersions> ReadLocalVersions(VersionCheckHost& host, bool silent, VersionCheckResult& ended);
VersionCheckResult FinishVersionCheck(VersionCheckHost& host, bool silent, const LocalVersions& local,
                                      const LatestVersionFetch& fetched);
