// The plain reader of a dictionary's binary data files: open by name, move to
// a byte position, read a number of bytes, ask position and size, close.
// A read never reports failure: what could not be read arrives as zero bytes.
// Positions and sizes are 64-bit. Files are opened through platform::File, so
// a named pipe or a folder in a dictionary's place fails at once.
#pragma once

#include <cstdint>
#include <string>

#include "platform/file.h"

class CFileReader {
 public:
  CFileReader() = default;
  // A reader opened on path at once, as Open does it (failed when the file
  // cannot be opened).
  explicit CFileReader(const char* path) { CFileReader::Open(path); }
  CFileReader(const CFileReader&) = delete;
  CFileReader& operator=(const CFileReader&) = delete;

  // The virtual operations keep this order; derived page readers override all.
  // Closes the file through this class's own Close.
  virtual ~CFileReader();
  // The current position; -1 while the reader is failed (or closed).
  virtual int64_t Tell();
  // Clears any failure, then moves to the absolute position; a refused move
  // (a negative position, or no file open) marks the reader failed.
  virtual void Seek(int64_t position);
  // Reads length bytes at the position and advances by the number read. Bytes
  // that were not read are zero; an early end marks the reader failed.
  virtual void Read(void* buffer, int64_t length);
  // Opens the file for binary reading (a file of an installed dictionary is
  // found case-insensitively). With a file already open nothing is opened and
  // the reader is marked failed. A successful open does not clear an earlier
  // failure; the next Seek does.
  virtual void Open(const char* path);
  // Closes an open file.
  virtual void Close();
  // Clears any failure and returns the file's size, leaving the position
  // where it was; -1 (and failed) when the size cannot be taken.
  virtual int64_t GetSize();

  // The ready byte: true from construction on. This class's own operations
  // never change it; a page reader clears it when its file or tables could
  // not be loaded, and the book asks it after opening such a reader.
  bool IsReady() const { return ready_; }

 protected:
  // The open file, the read position and the failed state. Derived page
  // readers open, position and read through these themselves (the closing
  // reader keeps its stored position in position_ and its handle in file_).
  platform::File file_;
  int64_t position_ = 0;
  bool failed_ = false;
  bool ready_ = true;
};

// The EB books' reader of a plain text or sound file by its stored path:
// nothing is opened or checked until the first Read or GetSize, which open
// the file and keep that one handle for the reads after them, until Close,
// a new Open or the reader's end. (Opening the file for each read made a
// result list's headings cost one open and close each.) A file that cannot
// be opened is tried again at the next read. Like the position, the handle
// is the reader's own state: one thread at a time uses a reader, as one
// thread at a time uses the book that owns it.
class CClosingFileReader : public CFileReader {
 public:
  CClosingFileReader() = default;
  ~CClosingFileReader() override;

  // The stored position; touches no file.
  int64_t Tell() override;
  // Stores the position; touches no file, never fails.
  void Seek(int64_t position) override;
  // Reads length bytes at the stored position into buffer (zeros for what is
  // not there, all zeros when the file cannot be opened) and adds length to
  // the stored position, also when fewer bytes were there.
  void Read(void* buffer, int64_t length) override;
  // Closes the file of an earlier path, stores the path and forgets the
  // cached size; opens and checks nothing.
  void Open(const char* path) override;
  // Closes the file; position 0, size not measured, path empty.
  void Close() override;
  // The cached size; measured once per Open (0 when the file cannot be
  // opened, and that 0 stays until the next Open or Close).
  int64_t GetSize() override;

 private:
  // Opens the stored path into file_ unless it is open already (found in
  // another letter case too); false when it cannot be opened.
  bool OpenStoredPath();

  int64_t size_ = -1;
  std::string path_;
};
