// EncodeJpeg (declared in bitmap.h): libjpeg's compressor writing to memory.
#include <csetjmp>
#include <cstdio>
#include <cstdlib>

#include <jpeglib.h>

#include "readers/base/bitmap.h"

namespace {

// libjpeg ends the process on an error unless error_exit leaves by itself;
// it jumps back to EncodeJpeg, which then gives up. The output buffer lives
// here, in memory libjpeg also reaches, so that it is still known after the
// jump.
struct JpegJob {
  jpeg_error_mgr errors;
  std::jmp_buf jump;
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
};

[[noreturn]] void LeaveOnError(j_common_ptr cinfo) {
  std::longjmp(reinterpret_cast<JpegJob*>(cinfo->err)->jump, 1);
}

void NoMessages(j_common_ptr) {}

}  // namespace

bool EncodeJpeg(const RgbImage& image, int quality, std::string& out) {
  constexpr uint32_t kJpegMaxSide = 65500;
  if (image.width == 0 || image.height == 0 || image.width > kJpegMaxSide ||
      image.height > kJpegMaxSide ||
      image.pixels.size() != size_t{image.width} * image.height * 3) {
    return false;
  }
  JpegJob job;
  jpeg_compress_struct cinfo;
  cinfo.err = jpeg_std_error(&job.errors);
  job.errors.error_exit = LeaveOnError;
  job.errors.output_message = NoMessages;
  if (setjmp(job.jump)) {
    jpeg_destroy_compress(&cinfo);
    std::free(job.buffer);
    return false;
  }
  jpeg_create_compress(&cinfo);
  jpeg_mem_dest(&cinfo, &job.buffer, &job.size);
  cinfo.image_width = image.width;
  cinfo.image_height = image.height;
  cinfo.input_components = 3;
  cinfo.in_color_space = JCS_RGB;
  jpeg_set_defaults(&cinfo);
  jpeg_set_quality(&cinfo, quality, TRUE);  // baseline tables
  jpeg_start_compress(&cinfo, TRUE);
  const size_t stride = size_t{image.width} * 3;
  while (cinfo.next_scanline < cinfo.image_height) {
    JSAMPROW row = const_cast<JSAMPLE*>(image.pixels.data() + cinfo.next_scanline * stride);
    jpeg_write_scanlines(&cinfo, &row, 1);
  }
  jpeg_finish_compress(&cinfo);
  out.assign(reinterpret_cast<const char*>(job.buffer), job.size);
  jpeg_destroy_compress(&cinfo);
  std::free(job.buffer);
  return true;
}
