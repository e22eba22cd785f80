/*
 * Decides whether a newer version is out and tells the user through a VersionCheckHost.
 * RunVersionCheck reads the local versions first, fetches only when both are there, and hands the
 * answer to FinishVersionCheck, which splits it into two lines, makes sure that at least one names
 * a version, compares and records. Splitting at dots and blanks is shared by the comparison and
 * the test for a version, so both see the same parts. The functions keep no state between calls;
 * the message texts and the web address are built here too.
 */
#include "viewer/version_check.h"

#include <charconv>

#include "common/string_utils.h"
#include "platform/registry.h"

namespace {

// Bytes of 0x80 and above are no blanks whether char is signed (they are negative) or unsigned
// (they exceed ' '), so UTF-8 text is not split inside a character. NUL is no blank either.
bool IsBlank(char c) { return c >= 1 && c <= ' '; }

// The value of a part: an optional sign and decimal digits, else 0.
int64_t PartValue(const std::string& part) {
  // This view without the sign serves only the digit check; the conversion below reads the part
  // itself, so that "-5" keeps its sign.
  std::string_view digits(part);
  if (!digits.empty() && (digits[0] == '+' || digits[0] == '-')) digits.remove_prefix(1);
  if (digits.empty()) return 0;
  for (char c : digits)
    if (c < '0' || c > '9') return 0;
  int64_t value = 0;
  // from_chars takes a leading "-" but not a "+", which is therefore stepped over. A number too
  // large for 64 bits gives an error and counts as 0. part[0] exists, since an empty part has
  // returned above.
  const auto [end, error] = std::from_chars(part.data() + (part[0] == '+' ? 1 : 0), part.data() + part.size(), value);
  if (error != std::errc() || end != part.data() + part.size()) return 0;
  return value;
}

}  // namespace

std::string ReadWebHost() {
  platform::Registry reg;
  if (!reg.OpenKeyReadOnly(platform::kViewerRegistryKey)) return kDefaultWebHost;
  // The text is returned as set, without a look at its form; WebSiteAddress judges that.
  const std::string host = reg.ReadString("web_host");
  return host.empty() ? std::string(kDefaultWebHost) : host;
}

std::optional<std::string> WebSiteAddress(const std::string& host, std::string_view path) {
  std::string_view site(host);
  size_t schemeEnd = 0;
  if (site.starts_with("http://")) schemeEnd = 7;
  else if (site.starts_with("https://")) schemeEnd = 8;
  else return std::nullopt;
  if (site.size() > schemeEnd && site.ends_with('/')) site.remove_suffix(1);
  const std::string_view authority = site.substr(schemeEnd);
  if (authority.empty()) return std::nullopt;
  for (char c : authority) {
    if (IsBlank(c) || c == '\x7F' || c == '/' || c == '\\' || c == '?' || c == '#' || c == '@') return std::nullopt;
  }
  // The path is appended as it is and must begin with "/", or it would run on into the host or
  // port.
  return std::string(site) + std::string(path);
}

std::vector<std::string> SplitDelimitedText(std::string_view text, char delimiter) {
  text = UpToNul(text);
  std::vector<std::string> out;
  const size_t n = text.size();
  size_t p = 0;
  while (p < n && IsBlank(text[p])) ++p;
  // At the top of each turn p stands on a character that is no blank, so every turn consumes
  // something: a piece, or at least the delimiter after an empty one. Blanks alone also separate:
  // "1 6 0 1" gives four pieces.
  while (p < n) {
    std::string piece;
    if (text[p] == '"') {
      // A doubled quote adds one quote and skips its partner; a single one closes the piece.
      // Without a closing quote the piece runs to the end of the text.
      for (++p; p < n; ++p) {
        if (text[p] != '"') {
          piece += text[p];
        } else if (p + 1 < n && text[p + 1] == '"') {
          piece += '"';
          ++p;
        } else {
          ++p;
          break;
        }
      }
    } else {
      const size_t start = p;
      while (p < n && !IsBlank(text[p]) && text[p] != delimiter) ++p;
      piece.assign(text.substr(start, p - start));
    }
    out.push_back(std::move(piece));
    while (p < n && IsBlank(text[p])) ++p;
    if (p < n && text[p] == delimiter) {
      // Nothing follows to start another turn, so the empty last piece is added here: "1." gives
      // "1" and "". With a blank after the dot, "1. " gives just "1".
      if (p + 1 == n) out.emplace_back();
      // Steps over one delimiter only. In "1..2" the second dot starts the next turn and yields
      // the empty piece between them.
      do {
        ++p;
      } while (p < n && IsBlank(text[p]));
    }
  }
  return out;
}

int CompareVersionStrings(const std::string& local, const std::string& remote) {
  // Equal texts count as the same version before any splitting, even without four parts, such as
  // "1.6" twice.
  if (local == remote) return 0;
  const std::vector<std::string> l = SplitDelimitedText(local, '.');
  if (l.size() != 4) return -1;
  const std::vector<std::string> r = SplitDelimitedText(remote, '.');
  if (r.size() != 4) return -1;
  for (size_t i = 0; i < 4; ++i) {
    const int64_t lv = PartValue(l[i]), rv = PartValue(r[i]);
    if (lv < rv) return 1;
    if (rv < lv) return 0;
  }
  return -1;  // equal values written differently
}

bool IsVersionText(const std::string& line) {
  const std::vector<std::string> parts = SplitDelimitedText(line, '.');
  if (parts.size() != 4) return false;
  for (const std::string& part : parts) {
    if (part.empty()) return false;
    // Stricter than PartValue, which accepts a sign. Size is not checked: twenty nines pass here
    // but compare as 0.
    for (char c : part)
      if (c < '0' || c > '9') return false;
  }
  return true;
}

std::string RedirectRefusedText(const std::string& scheme) {
  std::string text = "サーバーが安全でない転送先";
  if (!scheme.empty()) text += "（" + scheme + ":）";
  return text + "を指定したため、接続を中止しました";
}

LatestVersions SplitLatestVersionBody(std::string_view body) {
  LatestVersions v;
  const size_t firstEnd = body.find_first_of("\r\n");
  v.viewer.assign(body.substr(0, firstEnd));
  if (firstEnd == std::string_view::npos) return v;
  // Steps over one line end, CR LF counting as one, so "\n\n" has an empty second line. After a
  // final CR, second equals the body's size, where substr still gives an empty view.
  size_t second = firstEnd;
  if (body[second] == '\r') ++second;
  if (second < body.size() && body[second] == '\n') ++second;
  const std::string_view rest = body.substr(second);
  v.manager.assign(rest.substr(0, rest.find_first_of("\r\n")));
  return v;
}

std::string TimedOutText(int seconds) {
  return "サーバーが" + std::to_string(seconds) + "秒以内に応答しなかったため、接続を中止しました";
}

std::string RefusedText(const std::string& site) { return "サーバーに接続を拒否されました（" + site + "）"; }

std::string BadAddressText(const std::string& host) {
  return "Webサイトのアドレスが正しくないため、接続できませんでした（設定 web_host：" + host + "）";
}

std::optional<LocalVersions> ReadLocalVersions(VersionCheckHost& host, bool silent, VersionCheckResult& ended) {
  // The first thing missing ends the check, and ended is set on each of those paths only. Just a
  // missing manager is told to the user.
  const std::optional<std::string> viewer = host.ViewerVersion();
  if (!viewer) {
    ended = VersionCheckResult::kNoVersion;
    return std::nullopt;
  }
  if (!host.ManagerExists()) {
    if (!silent) host.Tell(kManagerMissingText);
    ended = VersionCheckResult::kNoManager;
    return std::nullopt;
  }
  const std::optional<std::string> manager = host.ManagerVersion();
  if (!manager) {
    ended = VersionCheckResult::kNoVersion;
    return std::nullopt;
  }
  return LocalVersions{*viewer, *manager};
}

VersionCheckResult FinishVersionCheck(VersionCheckHost& host, bool silent, const LocalVersions& local,
                                      const LatestVersionFetch& fetched) {
  using Failure = LatestVersionFetch::Failure;
  // A failed fetch ends here before the body is looked at, and nothing is recorded.
  if (fetched.failure != Failure::kNone) {
    if (!silent) {
      switch (fetched.failure) {
        case Failure::kCancelled:
          break;  // the user stopped it
        case Failure::kTimedOut:
          host.Tell(TimedOutText(fetched.timeoutSeconds));
          break;
        case Failure::kRefused:
          host.Tell(RefusedText(fetched.site));
          break;
        case Failure::kBadAddress:
          host.Tell(BadAddressText(fetched.site));
          break;
        case Failure::kTooLarge:
          host.Tell(kAnswerTooLargeText);
          break;
        case Failure::kRedirectRefused:
          host.Tell(RedirectRefusedText(fetched.redirectScheme));
          break;
        default:
          host.Tell(kConnectionFailedText);
      }
    }
    return VersionCheckResult::kFetchFailed;
  }
  const LatestVersions latest = SplitLatestVersionBody(fetched.body);
  // An answer without any version (a web page in place of the file, an
  // empty one) is no check: the user who asked hears so, and the automatic
  // check comes again. (Compared, a line of text could pass for an older
  // version: its blank-separated words count as parts of value 0.)
  const auto names = [](const std::string& line, const std::string& own) {
    // The program's own text counts as well, so a local "1.6" is matched by an answer of "1.6"
    // although it lacks four parts.
    return IsVersionText(line) || line == own;
  };
  // One usable line is enough to go on; the other may then compare as -1.
  if (!names(latest.viewer, local.viewer) && !names(latest.manager, local.manager)) {
    if (!silent) host.Tell(kNoLatestVersionText);
    return VersionCheckResult::kNoLatestVersion;
  }
  const int viewerResult = CompareVersionStrings(local.viewer, latest.viewer);
  const int managerResult = CompareVersionStrings(local.manager, latest.manager);
  if (viewerResult == 0 && managerResult == 0) {
    if (!silent) host.Tell(kUpToDateText);
  } else if (viewerResult == 1 || managerResult == 1) {
    // Also in the automatic check: this is what it is for.
    if (host.Ask(kNewerReleasedText)) host.OpenHomePage();
  }
  // Reached whatever the user answered, and also when a -1 left nothing to say.
  host.RecordCheck();
  return VersionCheckResult::kChecked;
}

VersionCheckResult RunVersionCheck(VersionCheckHost& host, bool silent) {
  VersionCheckResult ended = VersionCheckResult::kNoVersion;
  const std::optional<LocalVersions> local = ReadLocalVersions(host, silent, ended);
  // The fetch is not started when a local version is missing.
  if (!local) return ended;
  return FinishVersionCheck(host, silent, *local, host.FetchLatestVersions());
}
