// CCobuild: one volume of the COBUILD dictionaries (the dictionary itself,
// its grammar, thesaurus, usage guide or word bank), registered by its data
// file. Entries are the records that the index run listed in divmap.dat
// (item id n spans value n to value n + 1); their text is escape text that
// the reader base renders. The dictionary's editions also have a sound
// archive beside the data file, from which sound links are made.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "index/index_keys.h"
#include "platform/file.h"
#include "readers/base/dictionary_base.h"
#include "readers/base/index_words.h"

class CCobuild : public CDictionary {
 public:
  // sourcePath: the data file as registered. Its base name (after the last
  // "/", before the last ".") picks the sound archive and the edition; the
  // constructor opens nothing.
  CCobuild(const std::string& displayName, const std::string& sourcePath, const std::string& code,
           uint32_t id, const std::string& dataDir);
  ~CCobuild() override;

  // -- CVRDictionary --

  // Walks the block index, writes divmap.dat and merges the forward,
  // backward and (for "COBUILD English Dictionary") keyword words into the
  // index files. False on any failure: no data file, a block index that
  // cannot be walked, divmap.dat or an index file not written.
  bool MakeIndex(IndexSink& sink, const IndexMakeOptions& options) override;
  bool SupportsForwardIndex() override;   // true
  bool SupportsBackwardIndex() override;  // true
  // True only for the title "COBUILD English Dictionary", exactly.
  bool SupportsKeywordIndex() override;
  // A sound of the archive: mark "_S", then the member number as four bytes
  // in hexadecimal, least significant first.
  std::optional<std::string> ReadMediaBytes(const MediaRef& ref) override;

  // -- CDictionary --

  // A sound reference becomes the link to its temporary sound file.
  void MakeMediaHtml(ByteView operands, std::string& html) override;
  // Entry start[1] as escape text; 4, or 0 when the entry or the data file
  // is not there.
  int TranslateText(const int32_t start[2], const int32_t end[2], void* scratch, char* buffer,
                    int capacity) override;
  bool IsShiftJisText() override;  // false: code page 1252
  // The headword of entry position[1], cut to the capacity.
  void GetHeadword(const int32_t position[2], char* buffer, size_t capacity) override;

  // -- the steps of MakeIndex, for tests and measurements --

  // Everything MakeIndex gathers before it hands the words over: walks the
  // block index (writing divmap.dat) for the forward words and, for the
  // dictionary, renders every entry for its keywords. The data file stays
  // open and divmap.dat in memory throughout. False as MakeIndex.
  bool CollectIndexWords(IndexWordCollector& words);
  // Adds the headwords of the block index to the forward words, each with
  // the number of its record in divmap.dat, which it writes. False when the
  // slot count cannot be read or divmap.dat cannot be written.
  bool ReadBlockIndex(IndexWordCollector& words);
  // Adds the marked words of entries 0, 1, 2... until one is not there to
  // the keywords. Meant to run with indexMarkerMode raised.
  void CollectMarkedWords(IndexWordCollector& words);
  // A member of the sound archive; false when the volume has none or the
  // member cannot be read.
  bool ReadArchiveMember(uint32_t member, std::string& out);

  const std::string& dataFilePath() const { return dataFilePath_; }
  const std::string& soundArchiveName() const { return soundArchiveName_; }
  int edition() const { return edition_; }

 private:
  struct IndexSession;
  class SessionScope;
  // Up to maxBytes of entry n's record; false when the entry or the data
  // file is not there.
  bool ReadRecord(uint32_t entry, size_t maxBytes, std::string& record);

  // The escape text written last outside the index run and what it was
  // written from: a page and then its plain text render one entry twice.
  struct LastText {
    std::string record;
    bool copyMarkup = false;
    size_t room = 0;
    std::string text;  // ESC_END included
    bool valid = false;
  };

  std::string dataFilePath_;
  std::string soundArchiveName_;  // bare name, in the data file's folder
  int edition_ = 0;
  // Open only while the index words are collected.
  std::unique_ptr<IndexSession> session_;
  // divmap.dat and the data file for the entries read outside the index run.
  platform::KeptFile divMap_, data_;
  LastText last_;
};
