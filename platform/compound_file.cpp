#include "platform/compound_file.h"

#include <cstdio>
#include <mutex>
#include <unistd.h>

#include <gsf/gsf.h>

#include "platform/file.h"

namespace platform {

namespace {

// Releases a GObject at the end of a scope.
struct Unref {
  void operator()(gpointer p) const {
    if (p) g_object_unref(p);
  }
};
template <class T>
using Owned = std::unique_ptr<T, Unref>;

}  // namespace

std::optional<std::string> ReadCompoundFileStream(const std::string& path, std::string_view name,
                                                  uint64_t maxSize) {
  static std::once_flag init;
  std::call_once(init, [] {
    gsf_init();
    // A damaged file is answered by the result; libgsf's complaints about
    // it do not go to the terminal.
    g_log_set_handler("libgsf:msole", static_cast<GLogLevelFlags>(G_LOG_LEVEL_CRITICAL | G_LOG_LEVEL_WARNING),
                      [](const gchar*, GLogLevelFlags, const gchar*, gpointer) {}, nullptr);
  });
  // Opened as every dictionary file is (a regular file, never a pipe), and
  // handed to libgsf as an open stream.
  File file;
  if (!file.Open(path)) return std::nullopt;
  const int fd = dup(file.fd());
  if (fd < 0) return std::nullopt;
  FILE* stream = fdopen(fd, "rb");
  if (stream == nullptr) {
    close(fd);
    return std::nullopt;
  }
  Owned<GsfInput> input(gsf_input_stdio_new_FILE(path.c_str(), stream, FALSE));
  if (!input) {
    std::fclose(stream);
    return std::nullopt;
  }
  GError* error = nullptr;
  Owned<GsfInfile> storage(gsf_infile_msole_new(input.get(), &error));
  if (error) g_error_free(error);
  if (!storage) return std::nullopt;
  const int count = gsf_infile_num_children(storage.get());
  for (int i = 0; i < count; ++i) {
    const char* childName = gsf_infile_name_by_index(storage.get(), i);
    if (childName == nullptr || name != childName) continue;
    Owned<GsfInput> child(gsf_infile_child_by_index(storage.get(), i));
    if (!child) return std::nullopt;
    // A storage of that name is passed over; a stream is read.
    if (GSF_IS_INFILE(child.get()) && gsf_infile_num_children(GSF_INFILE(child.get())) >= 0) continue;
    const gsf_off_t size = gsf_input_size(child.get());
    if (size < 0 || static_cast<uint64_t>(size) > maxSize) return std::nullopt;
    std::string bytes(static_cast<size_t>(size), '\0');
    if (size > 0 && gsf_input_read(child.get(), static_cast<size_t>(size),
                                   reinterpret_cast<guint8*>(bytes.data())) == nullptr)
      return std::nullopt;
    return bytes;
  }
  return std::nullopt;
}

}  // namespace platform
