// Paths are UTF-8 strings with "/" as the separator. Dictionary installations
// are often copies of CD-ROMs, whose names may differ in case from what a
// reader asks for ("CATALOGS", "catalogs") or carry a version suffix
// ("CATALOGS;1"); the resolution helpers here find such files.
#pragma once

#include <atomic>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// "a" + "/" + "b". No separator is doubled when a already ends in one
// (either "/" or "\"); an empty a gives b, an empty b gives a.
std::string JoinPath(std::string_view a, std::string_view b);

// True for "/" and "\" (stored paths of the product may use either).
inline bool IsPathSeparator(char c) { return c == '/' || c == '\\'; }

// Splits at the last separator ("/" or "\"): folder is everything before it
// (without the separator), name everything after it. Without a separator the
// folder is empty and the name is the whole path. "/x" gives folder "/".
void SplitPath(std::string_view path, std::string& folder, std::string& name);
// The part after the last separator ("" when the path ends in one).
std::string FileNameOf(std::string_view path);
// The part before the last separator, without it ("" when there is none;
// "/" for a file directly in the root).
std::string FolderOf(std::string_view path);
// The extension of the name including its dot (".html"), or "".
std::string ExtensionOf(std::string_view path);

// Converts every "\" to "/" (for paths the product stored Windows-style).
std::string ToSlashes(std::string_view path);

// Resolves an existing file or folder of an installed dictionary: every
// component that does not exist exactly is matched case-insensitively (ASCII
// letters), and a version suffix ";1" (with or without a trailing dot before
// it, "NAME.;1") is tolerated on either side. Returns the path as it exists
// on disk, or nothing when some component cannot be found. The exact path is
// tried first, so a correct path costs one stat.
std::optional<std::string> ResolvePath(const std::string& path);
// ResolvePath for a path whose exact form was just found missing (an open
// failed for it): the same result without looking at it again.
std::optional<std::string> ResolveMissingPath(const std::string& path);
// ResolvePath for a regular file: nothing for a folder, a pipe or a device,
// told by the stat the resolution ends with (a file found as given costs
// that one stat).
std::optional<std::string> ResolveRegularFile(const std::string& path);
// Whether the path is known to be missing still: a resolution of it found
// no entry of a name on its way in a folder as written, and that folder
// still has the device, inode and times it had then (times that a later
// change would alter, see ListingTellsLaterChanges). One stat of the
// folder; false when nothing is known of the path.
bool KnownMissing(const std::string& path);
// ResolvePath, or the path unchanged when it cannot be resolved (so that the
// caller's open fails as it would have).
std::string ResolvedOrSame(const std::string& path);

// One folder of an installed dictionary, resolved and listed once, for
// looking up many names in it: Resolve(name) gives what
// ResolvePath(folder + "/" + name) gives, without a walk of the path per
// name (a reader asking for 26 letter folders of which a damaged copy has
// two pays one listing, not 26 walks).
class FolderEntries {
 public:
  // No entries when the folder cannot be resolved or listed.
  explicit FolderEntries(const std::string& folder);
  // The path of the entry as it exists (the exact name first, else the
  // match ResolvePath takes), or nothing. name is one component.
  std::optional<std::string> Resolve(std::string_view name) const;

 private:
  std::string folder_;              // as it exists on disk
  std::vector<std::string> names_;  // sorted
};

// Case-insensitive lookups keep the listings of the folders they looked
// into, each while its folder's times are those it was read with. Whether
// a listing read as the coarse clock (CLOCK_REALTIME_COARSE, the one that
// stamps file times) stood at clockNs may be kept so: the folder's change
// and modification times lie at least a step of the file system's stamps
// before it (the widest step their nanoseconds allow; two seconds for
// whole ones), so any later change gives the folder other times.
bool ListingTellsLaterChanges(int64_t ctimeNs, int64_t mtimeNs, int64_t clockNs);

// Test hook: when above 1, the folder times that kept listings and paths
// known missing go by are cut down to a multiple of this many nanoseconds,
// as a file system of stamps that coarse keeps them (FAT's two seconds): a
// change soon after a listing then leaves its folder's times as they were,
// which the file systems a test runs on never do.
extern std::atomic<int64_t> g_folder_time_step_ns;

// The names of the entries of a folder (exactly as given; "" is the
// current folder), "." and ".." left out, in the file system's order:
//   for (FolderListing l(folder); l.Next(name);) ...
// Read into a buffer of its own, without opendir's look at the folder and
// heap buffer (a walk of a missing name, the index run's look at its
// folder for every kind).
class FolderListing {
 public:
  explicit FolderListing(const std::string& folder);
  ~FolderListing();
  FolderListing(const FolderListing&) = delete;
  FolderListing& operator=(const FolderListing&) = delete;
  // False when the folder could not be opened for listing.
  bool ok() const { return opened_; }
  // The next name (valid until the next call); false at the end.
  bool Next(std::string_view& name);
  // The type the file system gave the last name (DT_DIR, DT_REG, ...;
  // DT_UNKNOWN where it gives none: ask lstat then).
  unsigned char type() const { return type_; }

 private:
  int fd_ = -1;
  bool opened_ = false;
  unsigned char type_ = 0;
  long filled_ = 0;
  long at_ = 0;
  alignas(8) char buffer_[8192];
};

// The absolute path with every symbolic link, "." and ".." resolved, or
// nothing when some part of it is missing or cannot be looked at.
std::optional<std::string> RealPath(const std::string& path);

// Existence tests that resolve case-insensitively as above.
bool PathExistsResolved(const std::string& path);
bool FileExistsResolved(const std::string& path);       // a regular file
bool DirectoryExistsResolved(const std::string& path);  // a folder

// Exact (non-resolving) tests. PathExists: anything is there (a link is
// followed), as std::filesystem::exists tells without an error, from one
// stat and without a path object (a commit asks a dozen times).
bool PathExists(const std::string& path);
bool IsRegularFile(const std::string& path);
bool IsDirectory(const std::string& path);

// Creates the folder and any missing parents (mode 0755). True when the
// folder exists afterwards.
bool CreateDirectories(const std::string& path);

// Deletes every entry directly in the folder but its subfolders (files,
// links, pipes); the subfolders and what they hold stay. What cannot be
// deleted is passed over; an empty path or a missing folder does nothing.
void RemoveFilesIn(const std::string& folder);

// The user's home folder: $HOME, else the password database; "" when unknown.
std::string HomeFolder();
// $XDG_CONFIG_HOME when it is an absolute path, else HomeFolder() + "/.config".
std::string ConfigFolder();
// The XDG documents folder: XDG_DOCUMENTS_DIR of ConfigFolder()/user-dirs.dirs
// ("$HOME/..." or an absolute path), else DefaultDocumentsFolder().
std::string DocumentsFolder();
// The file DocumentsFolder reads: ConfigFolder() + "/user-dirs.dirs".
std::string UserDirsFile();
// What DocumentsFolder gives without a setting: HomeFolder() + "/Documents".
std::string DefaultDocumentsFolder();

}  // namespace platform
