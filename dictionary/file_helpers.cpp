#include "dictionary/file_helpers.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <exception>
#include <limits>
#include <new>

#include "platform/file.h"
#include "platform/path.h"

std::optional<std::string> FindRegularFile(const std::string& path) { return platform::ResolveRegularFile(path); }

bool FileExistsA(const char* path) {
  // A regular file only: a folder, a pipe or a device is nothing a reader
  // can open as dictionary data.
  return path && *path && platform::FileExistsResolved(path);
}

std::unique_ptr<char[]> ReadWholeFile(const char* path, uint64_t* outSize, bool addNul) {
  if (outSize) *outSize = 0;
  // Installed dictionaries are often CD-ROM copies whose names differ in
  // case; File resolves them and refuses pipes, folders and devices.
  platform::File file;
  if (!path || !file.Open(path)) return nullptr;
  const int64_t size = file.SizeWhenOpened();
  if (size < 0 || static_cast<uint64_t>(size) >= std::numeric_limits<size_t>::max()) return nullptr;
  const size_t length = static_cast<size_t>(size) + (addNul ? 1 : 0);
  std::unique_ptr<char[]> buf(new (std::nothrow) char[length ? length : 1]);
  if (!buf || !file.ReadExactAt(0, buf.get(), static_cast<size_t>(size))) return nullptr;
  if (addNul) buf[size] = 0;
  if (outSize) *outSize = length;
  return buf;
}

int64_t GetFileSizeA(const char* path) {
  platform::File file;
  if (!path || !file.Open(path)) return -1;
  return file.SizeWhenOpened();
}

std::string& SlashToBackslash(std::string& text) {
  std::replace(text.begin(), text.end(), '/', '\\');
  return text;
}

namespace {

// Deflate cannot expand data by more than about 1032 times, so an estimate
// beyond that (a damaged or hostile length field) is not worth allocating.
constexpr uint64_t kMaxDeflateRatio = 1032;

// One inflate stream a thread, made once and reset for each stream: a
// reader inflates block after block, and making a stream anew allocated its
// state and its 32 KB window every time. A reset stream inflates exactly as
// a new one (the window's old bytes are never looked at).
struct ThreadInflater {
  z_stream zs{};
  bool made = false;
  ~ThreadInflater() {
    if (made) ::inflateEnd(&zs);
  }
  bool Begin() {
    if (made) {
      // What the last stream left unread goes too.
      zs.next_in = Z_NULL;
      zs.avail_in = 0;
      zs.next_out = Z_NULL;
      zs.avail_out = 0;
      return ::inflateReset(&zs) == Z_OK;
    }
    std::memset(&zs, 0, sizeof zs);
    made = ::inflateInit(&zs) == Z_OK;
    return made;
  }
};

ThreadInflater& TheThreadInflater() {
  thread_local ThreadInflater inflater;
  return inflater;
}

// Inflates into a growing buffer; the caller's buffer type only has to
// provide resize() and data(). False on a damaged or truncated stream or
// when the output would pass maxOutput.
template <typename Buffer>
bool InflateInto(const void* input, uint64_t inputLength, uint64_t estimate,
                 uint64_t maxOutput, Buffer& out, uint64_t* inflated) {
  *inflated = 0;
  if (!input || inputLength == 0) return false;
  const uint64_t bound = inputLength > (std::numeric_limits<uint64_t>::max() - 64) / kMaxDeflateRatio
                             ? std::numeric_limits<uint64_t>::max()
                             : inputLength * kMaxDeflateRatio + 64;
  // One byte beyond the limit lets a stream of exactly maxOutput bytes reach
  // its end check instead of looking too long.
  const uint64_t cap = maxOutput == std::numeric_limits<uint64_t>::max() ? maxOutput : maxOutput + 1;
  uint64_t capacity = estimate ? estimate : ((inputLength + 255) / 256) * 256;
  capacity = std::min({capacity, bound, cap});
  capacity = std::max<uint64_t>(capacity, 1);
  if (capacity > std::numeric_limits<size_t>::max()) return false;

  ThreadInflater& inflater = TheThreadInflater();
  if (!inflater.Begin()) return false;
  z_stream& zs = inflater.zs;

  const auto* in = static_cast<const Bytef*>(input);
  uint64_t inLeft = inputLength;
  uint64_t produced = 0;
  int rc = Z_OK;
  try {
    out.resize(static_cast<size_t>(capacity));
    while (true) {
      if (zs.avail_in == 0 && inLeft > 0) {
        uInt chunk = static_cast<uInt>(std::min<uint64_t>(inLeft, 1u << 30));
        zs.next_in = const_cast<Bytef*>(in);
        zs.avail_in = chunk;
        in += chunk;
        inLeft -= chunk;
      }
      if (produced == capacity) {
        if (capacity >= cap) {
          rc = Z_BUF_ERROR;  // more output than allowed
          break;
        }
        capacity = capacity > cap / 2 ? cap : capacity * 2;
        out.resize(static_cast<size_t>(capacity));
      }
      uInt room = static_cast<uInt>(std::min<uint64_t>(capacity - produced, 1u << 30));
      zs.next_out = reinterpret_cast<Bytef*>(out.data()) + produced;
      zs.avail_out = room;
      rc = ::inflate(&zs, Z_NO_FLUSH);
      produced += room - zs.avail_out;
      if (rc == Z_STREAM_END) break;
      if (rc == Z_BUF_ERROR && zs.avail_out != 0) break;  // input ran out: truncated
      if (rc != Z_OK && rc != Z_BUF_ERROR) break;          // damaged data or header
    }
  } catch (const std::exception&) {
    rc = Z_MEM_ERROR;
  }
  if (rc != Z_STREAM_END || produced > maxOutput) return false;
  *inflated = produced;
  return true;
}

// A growable byte array over unique_ptr<char[]>, so the result keeps the
// type callers free.
struct CharBuffer {
  std::unique_ptr<char[]> p;
  size_t n = 0;
  void resize(size_t m) {
    std::unique_ptr<char[]> q(new char[m ? m : 1]);
    if (n) std::memcpy(q.get(), p.get(), std::min(n, m));
    p = std::move(q);
    n = m;
  }
  char* data() { return p.get(); }
};

}  // namespace

std::unique_ptr<char[]> InflateBuffer(const void* input, uint64_t inputLength,
                                      uint64_t outputEstimate, bool addNul,
                                      uint64_t* outLength, uint64_t maxOutput) {
  if (outLength) *outLength = 0;
  CharBuffer buf;
  uint64_t inflated = 0;
  if (!InflateInto(input, inputLength, outputEstimate, maxOutput, buf, &inflated)) return nullptr;
  // Cut to the inflated length (plus the zero byte) as the one final copy.
  const uint64_t length = inflated + (addNul ? 1 : 0);
  if (length != buf.n) {
    try {
      buf.resize(static_cast<size_t>(length));
    } catch (const std::bad_alloc&) {
      return nullptr;
    }
  }
  if (addNul) buf.p[inflated] = 0;
  if (outLength) *outLength = inflated;
  return std::move(buf.p);
}

bool InflateBuffer(ByteView input, uint64_t outputEstimate, std::string& out, uint64_t maxOutput) {
  out.clear();
  uint64_t inflated = 0;
  if (!InflateInto(input.data(), input.size(), outputEstimate, maxOutput, out, &inflated)) {
    out.clear();
    return false;
  }
  out.resize(static_cast<size_t>(inflated));
  return true;
}

void ListFolderNames(const char* folder, std::vector<std::string>& names) {
  names.clear();
  if (!folder) return;
  platform::FolderListing listing(*folder ? platform::ResolvedOrSame(folder) : std::string("."));
  for (std::string_view name; listing.Next(name);) names.emplace_back(name);
}
