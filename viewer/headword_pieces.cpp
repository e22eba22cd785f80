#include "viewer/headword_pieces.h"

#include "dictionary/headword_sink.h"
#include "dictionary/vr_dictionary.h"

namespace {

// Collects the headword into runs of one font and closes a run where the
// font changes or an external character without replacement text comes.
class PieceBuilder : public HeadwordSink {
 public:
  explicit PieceBuilder(std::vector<HeadwordPiece>& out) : out_(out) {}

  void Text(std::u16string_view text) override { run_.append(text); }
  void Font(std::u16string_view face) override {
    Flush();
    font_ = face;
  }
  void ExternalCharacter(const std::string& picturePath, bool narrow) override {
    Flush();
    if (picturePath.empty()) {
      run_ = u"*";
      return;
    }
    HeadwordPiece p;
    p.kind = HeadwordPiece::kPicture;
    p.picturePath = picturePath;
    p.narrow = narrow;
    out_.push_back(std::move(p));
  }
  void Flush() {
    if (run_.empty()) return;
    HeadwordPiece p;
    p.text = std::move(run_);
    p.fontName = font_;
    out_.push_back(std::move(p));
    run_.clear();
  }

 private:
  std::vector<HeadwordPiece>& out_;
  std::u16string run_;
  std::u16string font_;
};

}  // namespace

void BuildHeadwordPieces(CVRDictionary* dic, uint32_t itemId, const std::string& prefFolder,
                         std::vector<HeadwordPiece>& out) {
  out.clear();
  if (!dic) return;
  PieceBuilder b(out);
  try {
    dic->ReadHeadword(itemId, prefFolder, b);
    b.Flush();
  } catch (...) {
    out.clear();  // a reader that fails shows an empty row
  }
}
