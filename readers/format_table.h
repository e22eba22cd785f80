// The format table: one row per format names everything the programs need
// of it: the name dic_list stores, how its reader is made (the factory,
// factory.h), its probe (format_probes.h), how the manager's folder scan
// finds it (discovery.h), how the index run makes its indexes
// (index_maker.h) and what the programs do with its dictionaries. The rows
// lie in factory.cpp, beside the makers of the readers; a new format is one
// row there plus its reader folder.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "dictionary/vr_dictionary.h"

// The factory's arguments, handed to a creation step unchanged.
struct DictionaryCreationArgs {
  const std::string& displayName;
  const std::string& sourcePath;
  const std::string& dataDir;
  const std::string& code;
  uint32_t id;
};

// A creation step: a new reader, or null.
using DictionaryCreationStep = std::unique_ptr<CVRDictionary> (*)(const DictionaryCreationArgs&);

// What a probe found: the dictionary's title (in the encoding its row's
// discovery says) and the file it recognised it by (may be empty).
struct ProbeFinding {
  std::string title;
  std::string file;
};
// A format's probe in the one form the table uses: the path it is given (a
// folder or a file, as the format's dictionaries are recorded) and what it
// found. No probe throws, walks subfolders or writes anything.
using FormatProbe = bool (*)(const std::string& path, ProbeFinding& found);

class DiscoveryFolder;  // discovery.h
struct DiscoveryHit;    // discovery.h
struct DiscoverySkip;   // discovery.h
struct FormatRow;
using DiscoveryHitSink = std::function<void(const DiscoveryHit&)>;
using DiscoverySkipSink = std::function<void(const DiscoverySkip&)>;

// How the manager's folder scan finds a format's dictionaries in a folder.
enum class DiscoveryStage : uint8_t {
  kNone,    // never found by the scan (made by the user)
  kChain,   // one test of the folder's chain: the first whose selection holds decides
  kAlways,  // tested in every folder, after the chain
};
enum class FolderShape : uint8_t {
  kFolder,      // the folder itself, when the probe takes it
  kEachFile,    // every file matching `files` that the probe takes
  kFirstTaken,  // the first file matching `files` that the probe takes
  kFirstEntry,  // the first entry matching `selects`, when the probe takes it
  kNamedFile,   // the file named `selects`, when the probe takes it
  kCustom,      // a finder of its own (catalogs listing several books)
};
enum class TitleSource : uint8_t { kUtf8, kShiftJis, kFixed };
// A finder of its own: hands its hits to the sink and what it passed over
// to `skipped`; true when its selection held (the chain then stops).
using DiscoveryFinder = bool (*)(const DiscoveryFolder& folder, const FormatRow& row,
                                 const DiscoveryHitSink& sink, const DiscoverySkipSink& skipped);

struct DiscoveryRule {
  DiscoveryStage stage = DiscoveryStage::kNone;
  FolderShape shape = FolderShape::kFolder;
  // What selects the branch: empty, the probe taking the folder; "*.ext",
  // an entry (file or folder) with that extension; else a file of that
  // name. Names are matched without regard to ASCII case.
  std::string_view selects = {};
  std::string_view files = {};  // the pattern of the files tried (kEachFile, kFirstTaken)
  TitleSource title = TitleSource::kUtf8;
  std::u16string_view fixedTitle = {};  // kFixed
  // The file whose fingerprint becomes the code, relative to the folder;
  // empty: the file the probe found, else the dictionary's own path.
  std::string_view fingerprint = {};
  DiscoveryFinder finder = nullptr;  // kCustom
  // Files of the pattern that the probe refuses are common files of other
  // programs (Thumbs.db, spelling lists): passed over without a report.
  bool quietRefusals = false;
};

// How the index run makes a format's indexes.
enum class IndexRouting : uint8_t {
  kNone,                      // no index files (searched directly)
  kReader,                    // the reader's MakeIndex
  kReaderKeywordStepMayFail,  // the same; a keyword step that fails is passed over
  // The reader's MakeIndex, which fails on purpose: the format is
  // registered, but its entries are not read yet, so no word can be taken
  // from them (the index run reports a failed build).
  kReaderEntriesNotRead,
};

// The replacement texts that a book brings for its external characters (a
// NewSS book's table of Unicode characters), added to the narrow and the
// wide map for the codes they do not hold yet.
using BookGaijiTexts = void (*)(const std::string& sourcePath, std::map<uint32_t, std::string>& narrow,
                                std::map<uint32_t, std::string>& wide);

class DictionaryRegistry;  // dictionary/dictionary_registry.h

// A kind of link from one dictionary to another of its format that names
// its target by a number of the format's own rather than by its id:
// "<prefix>_<number>_<locator>" in the page folder. The finder gives the
// registered dictionary the number names (null when none) and stores its id.
struct CrossLinkKind {
  std::string_view prefix;
  CVRDictionary* (*find)(const DictionaryRegistry& registry, const char* numberText, uint32_t* dictionaryId) = nullptr;
};

// What the programs do with a format's dictionaries beyond reading them, so
// that they ask the table rather than test a format's name or family. What
// an opened dictionary does (its external-character pictures, files shorter
// than its own tables) it answers itself, as CVRDictionary's virtual
// operations.
struct FormatCapabilities {
  // The user's own text dictionary: the manager makes and registers it, the
  // viewer's editor opens it, it has no index files and is opened whatever
  // its status says; its file carries a title and an author.
  bool userText = false;
  // The binary user dictionary that the import writes; its record keeps
  // the choice of adding the headwords' words as keywords.
  bool importedBinary = false;
  // Full text over its dictionaries is out of reach (a whole encyclopedia
  // dump): never offered, and off when one is registered.
  bool noFullText = false;
  // Its books are divided into entries by their indexes or by analysing
  // their bodies, as their record chooses (the books of the EB engine):
  // registration keeps the choice, with its default by the title
  // (DefaultEbBodyDividing), and whether their fonts hold external
  // characters.
  bool bodyDividing = false;
  // The replacement texts its books bring, which the manager's replacement
  // editor starts from; null when they bring none.
  BookGaijiTexts bookGaijiTexts = nullptr;
  // The links between its dictionaries that the viewer follows; no prefix
  // when it has none.
  CrossLinkKind crossLink = {};
};

// One row of the format table. Tests copy the rows and replace a step to
// put a fake reader behind a real format name.
struct FormatRow {
  std::string_view typeName;  // as dic_list stores it; compared exactly
  DictionaryCreationStep step = nullptr;  // null: no reader for the format yet
  FormatProbe probe = nullptr;            // null: found by a finder of its own
  DiscoveryRule discovery = {};
  IndexRouting index = IndexRouting::kNone;
  FormatCapabilities can = {};
};
using FormatTable = std::span<const FormatRow>;

// The built-in rows, in the order the folder scan tries them.
FormatTable BuiltInFormats();

// The row of a format name in the table (compared exactly), or null.
const FormatRow* FindFormat(FormatTable formats, std::string_view typeName);

// A capability of FormatCapabilities, named by its member.
using FormatCapability = bool FormatCapabilities::*;

// Whether the format named has the capability (false for a name the table
// does not hold).
bool FormatHas(FormatTable formats, std::string_view typeName, FormatCapability capability);
bool FormatHas(std::string_view typeName, FormatCapability capability);  // over BuiltInFormats()

// The name of the first format that has the capability, as dic_list stores
// it; empty when none has.
std::string_view FormatNameWith(FormatTable formats, FormatCapability capability);
std::string_view FormatNameWith(FormatCapability capability);  // over BuiltInFormats()

// Adds the replacement texts that the book at sourcePath brings, when its
// format's books bring any (see BookGaijiTexts).
void ReadBookGaijiTexts(FormatTable formats, std::string_view typeName, const std::string& sourcePath,
                        std::map<uint32_t, std::string>& narrow, std::map<uint32_t, std::string>& wide);

// The kind of cross link whose prefix is the one given (compared exactly),
// or null.
const CrossLinkKind* FindCrossLinkKind(FormatTable formats, std::string_view prefix);

// Whether the format's dictionaries can be read: it has a reader, and its
// entries are read (not only recognised).
bool IsFormatSupported(const FormatRow& row);

// The body-dividing choice that a new record of a book of the EB engine
// gets from the book's UTF-8 title: 0 to divide the body by the book's
// indexes, 1 by analysing the body (the book quirks' DefaultEBFlagByTitle).
uint8_t DefaultEbBodyDividing(const std::string& utf8Title);

