// The importers of user dictionaries: Eijiro, tab-separated and Jamming
// text, and a text user dictionary as a source, each written as a binary
// user dictionary that is then opened, listed, rendered and searched.
//
// Input: a selector byte, then
//   0 Eijiro:        a byte whose low bit removes readings, then the list
//   1 tab-separated: a byte choosing the encoding (0 to 2), then the text
//   2 Jamming:       two files as parts (see FuzzInput::Part), the second the rest
//   3 text user dictionary: the file
//   other: the line-level helpers on the text
#include <cstdint>
#include <string>
#include <vector>

#include "platform/file.h"
#include "readers/factory.h"
#include "tests/fixtures/sjis_text.h"
#include "tests/fixtures/user_dic_fixture.h"
#include "tests/fuzz/fuzz_support.h"
#include "userdic/binary_dic_writer.h"
#include "userdic/eijiro_import.h"
#include "userdic/import_text.h"
#include "userdic/jamming_import.h"
#include "userdic/text_dic_format.h"
#include "userdic/tsv_import.h"

namespace {

constexpr const char* kCode = "0123456789ABCDEF0123456789ABCDEF";

// The items as a binary dictionary, opened as the viewer opens it.
void WriteAndExercise(const std::vector<VRTextItem>& items) {
  const std::string folder = vr_fuzz::ScratchFolder() + "/bin";
  if (!WriteBinaryDic("Fuzz", nullptr, folder.c_str(), items)) __builtin_trap();
  vr_fuzz::ExerciseDictionary(
      CreateDictionary("Fuzz", "VRBinary", folder + "/data.vrb", vr_fuzz::ScratchFolder() + "/data", kCode, 1));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  vr_fuzz::FuzzInput input(data, size);
  const uint8_t selector = input.Byte();
  vr_fuzz::ClearScratchFolder();
  vr_fuzz::WriteScratchFile("bin/.keep", "");
  std::vector<VRTextItem> items;
  switch (selector) {
    case 0: {
      const bool removeReadings = input.Byte() & 1;
      const std::string path = vr_fuzz::WriteScratchFile("eijiro.txt", input.Rest());
      if (!ImportEijiroText(path.c_str(), items, removeReadings)) __builtin_trap();
      WriteAndExercise(items);
      // The streamed conversion writes the same dictionary.
      const std::string streamed = vr_fuzz::ScratchFolder() + "/streamed";
      vr_fuzz::WriteScratchFile("streamed/.keep", "");
      if (!ConvertEijiroToBinaryDic(path.c_str(), removeReadings, "Fuzz", nullptr, streamed.c_str())) {
        __builtin_trap();
      }
      const fixtures::BinaryDicBytes expected = fixtures::BinaryDicFiles("Fuzz", items);
      std::string written;
      if (!platform::ReadFile(streamed + "/data.vrb", written) || written != expected.data) __builtin_trap();
      break;
    }
    case 1: {
      const int choice = input.Byte() % 3;
      const TextEncoding encoding = choice == 0 ? Cp932 : choice == 1 ? Cp1252 : Utf8;
      const std::string path = vr_fuzz::WriteScratchFile("list.tsv", input.Rest());
      size_t undecodable = 0;
      bool readsAsUtf8 = false;
      if (!ImportTabSeparatedText(path.c_str(), items, encoding, {}, &undecodable, &readsAsUtf8)) __builtin_trap();
      // Text read as UTF-8 is never UTF-8 read in another encoding.
      if (encoding == Utf8 && readsAsUtf8) __builtin_trap();
      WriteAndExercise(items);
      break;
    }
    case 2: {
      const std::string first = vr_fuzz::WriteScratchFile("DATA/1.txt", input.Part());
      const std::string second = vr_fuzz::WriteScratchFile("DATA/2.txt", input.Rest());
      if (!ImportJammingFiles({first, second}, items)) __builtin_trap();
      WriteAndExercise(items);
      break;
    }
    case 3: {
      ParseTextDicText(std::string(input.Rest()), items);
      WriteAndExercise(items);
      break;
    }
    default: {
      const std::string text(input.Rest());
      std::string head, body;
      for (const TextEncoding encoding : {Cp932, Utf8}) {
        SplitEijiroLine(text, true, head, body, encoding);
        SplitEijiroLine(text, false, head, body, encoding);
      }
      for (const TextEncoding encoding : {Cp932, Cp1252, Utf8}) {
        std::string key = text;
        NormalizeKeyText(key, encoding);
      }
      std::string linked = text;
      LinkUrls(linked);
      LineBreaksToBr(linked);
      break;
    }
  }
  return 0;
}

VR_FUZZ_SEEDS(sink) {
  const std::string eijiro = fixtures::ToSjis(
      "■apple : リンゴ｛りんご｝\r\n■apple  {名-1} : 林檎■・An apple a day.\r\n"
      "■pear : 梨 http://pear.example/\n■ : x\r■ボタン{名} : button");
  sink("eijiro", std::string("\0\1", 2) + eijiro);
  sink("eijiro-utf8", std::string("\0\0", 2) + "\xEF\xBB\xBF■word : 訳｛やく｝\r\n■word {動} : 訳す\r\n");
  sink("tsv-sjis", std::string("\1\0", 2) + fixtures::ToSjis("apple\tりんご\r\n\tempty head\r\nno tab\r\nlast\t"));
  sink("tsv-utf16", std::string("\1\2", 2) + std::string("\xFF\xFE" "a\0\t\0b\0\r\0\n\0", 12));
  sink("jamming", std::string(1, '\2') +
                      vr_fuzz::JoinParts({fixtures::ToSjis("pre\r\n■apple\r\n△APPLE▽\r\n□fruit□\r\nred\r\n"),
                                          fixtures::ToSjis("more\r\n■\r\nx\r\n■b\r\ny")}));
  sink("textdic", std::string(1, '\3') +
                      fixtures::TextDicFileBytes("t", kCode, fixtures::SyntheticTextItems(5, 2)));
  sink("lines", std::string(1, '\4') + fixtures::ToSjis("■x : ｛p｛q｝r｝s■・a■・b http://h"));
}
