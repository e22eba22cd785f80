// The content fingerprint that identifies a registered dictionary: 32
// upper-case hexadecimal digits computed from one of its files. Codes are
// stored in dic_list and local_id and name working folders, so the
// computation must stay exactly as it is.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

// The sample sizes of the fingerprint.
inline constexpr uint32_t kFingerprintSampleSize = 10240000;  // at most this many file bytes
inline constexpr uint32_t kFingerprintPieceSize = 1024000;    // ten pieces of a large file
inline constexpr uint32_t kFingerprintLargeFile = 15360000;   // from this size S on: pieces

// The size value S of a file: its size, halved until it is below 2^32.
uint32_t FingerprintSizeValue(uint64_t fileSize);

// Computes the code of the file at path (found in any letter case): the
// digest (Md5HexDigest) of S written as "%08X" followed by a sample of the
// file: its first min(S, 10,240,000) bytes when S is below 15,360,000, else
// ten pieces of 1,024,000 bytes at the offsets i * (S / 10). A file that is
// shorter than expected when it is read (it shrank meanwhile) contributes
// zero bytes where its data are missing, so the code stays deterministic.
// False when the file cannot be opened for reading.
bool ComputeDictionaryFingerprint(const std::string& path, std::string& code);

// The same code from a file size and a reader of the file's bytes, which
// puts up to n bytes from offset into buffer and returns how many it put
// there (fewer, or none, where the file has ended).
using FingerprintReader = std::function<size_t(uint64_t offset, void* buffer, size_t n)>;
std::string FingerprintOf(uint64_t fileSize, const FingerprintReader& read);
