#include "readers/eb/eb_gaiji_pictures.h"

#include "common/encoding.h"
#include "common/preferences.h"
#include "index/index_progress.h"
#include "platform/atomic_file.h"
#include "platform/path.h"

bool ExtractGaijiBitmaps(CEBXA& book, const std::string& workingFolder) {
  bool ok = true;
  for (const auto& [folderName, narrow] : {std::pair{kNarrowGaijiFolder, true}, std::pair{kWideGaijiFolder, false}}) {
    const std::string folder = platform::JoinPath(workingFolder, folderName);
    ClearFolder(Utf8ToWide(folder));
    if (!platform::CreateDirectories(folder)) {
      ok = false;
      continue;
    }
    std::vector<EB_Gaiji> glyphs;
    book.gaiji.CollectGaiji(glyphs, narrow);
    for (const EB_Gaiji& glyph : glyphs) {
      const std::string bmp = GaijiGlyphBmp(glyph);
      if (bmp.empty()) continue;
      // The folder was emptied: each picture is a new file, made durable
      // with the folder at the end rather than one sync each.
      if (!platform::CreateUnsyncedFile(platform::JoinPath(folder, GaijiPictureName(glyph.code)), bmp)) ok = false;
      StepMainProgress(10);
    }
    if (!platform::SyncFolder(folder)) ok = false;
  }
  return ok;
}

bool CEBXA::ExtractGaijiPictures(const std::string& workingFolder) { return ExtractGaijiBitmaps(*this, workingFolder); }
