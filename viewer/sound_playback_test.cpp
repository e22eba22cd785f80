#include "viewer/sound_playback.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "tests/fixtures/temp_dir.h"
#include "viewer/link_dispatcher.h"

namespace {

namespace fs = std::filesystem;

// Records what playback asked for; answers as told.
class RecordingOutput : public SoundOutput {
 public:
  void ClosePlayer() override { calls.push_back("close"); }
  bool PlayFile(const std::string& path, bool quiet) override {
    calls.push_back(std::string(quiet ? "play quiet " : "play ") + path);
    return playWorks;
  }
  bool OpenWithDefaultProgram(const std::string& path) override {
    calls.push_back("open " + path);
    return openWorks;
  }
  bool StartProgram(const std::string& program, const std::vector<std::string>& arguments) override {
    std::string call = "start " + program;
    for (const std::string& a : arguments) call += " [" + a + "]";
    calls.push_back(call);
    return startWorks;
  }
  void Beep() override { calls.push_back("beep"); }
  void ShowMessage(const std::string& text, const std::string& caption) override {
    calls.push_back("message " + caption + ": " + text);
  }
  std::vector<std::string> calls;
  bool playWorks = true, openWorks = true, startWorks = true;
};

using Calls = std::vector<std::string>;

class SoundPlaybackTest : public testing::Test {
 protected:
  SoundPlaybackTest() {
    settings.programFolder = dir.Path("bin");
    settings.tempFolder = dir.Path("prefs/temp");
    fs::create_directories(settings.programFolder);
    fs::create_directories(settings.tempFolder);
  }
  bool Play(const std::string& path, bool quiet = false) {
    output.calls.clear();
    return PlaySoundFile(output, settings, path, quiet);
  }

  fixtures::ScopedTempDir dir{"vr_sound"};
  SoundSettings settings;
  RecordingOutput output;
};

TEST_F(SoundPlaybackTest, TempSoundsMoveToOnePlayingNameOthersPlayInPlace) {
  const std::string first = dir.Write("prefs/temp/vrd_A_S1.wav", "one");
  const std::string second = dir.Write("prefs/temp/vrd_A_S2.wav", "two");
  const std::string playing = dir.Path("prefs/temp/temp.wav");
  EXPECT_TRUE(Play(first));
  EXPECT_EQ(output.calls, (Calls{"close", "play " + playing}));
  EXPECT_FALSE(fs::exists(first));  // its link makes it anew next time
  EXPECT_EQ(dir.Read("prefs/temp/temp.wav"), "one");
  // A second sound of the same kind takes the same name.
  EXPECT_TRUE(Play(second, true));
  EXPECT_EQ(output.calls, (Calls{"close", "play quiet " + playing}));
  EXPECT_EQ(dir.Read("prefs/temp/temp.wav"), "two");
  // The extension as written names the playing file.
  const std::string mp3 = dir.Write("prefs/temp/vrd_A_S3.MP3", "three");
  EXPECT_TRUE(Play(mp3));
  EXPECT_EQ(dir.Read("prefs/temp/temp.MP3"), "three");

  // Outside the temp folder (also in a folder whose name only begins like
  // it) nothing moves.
  for (const std::string name : {"dic/own.wav", "prefs/temporary/own.wav"}) {
    const std::string own = dir.Write(name, "own");
    EXPECT_TRUE(Play(own));
    EXPECT_EQ(output.calls, (Calls{"close", "play " + own}));
    EXPECT_TRUE(fs::exists(own));
  }

  // A relative path is taken from the current folder.
  const fs::path before = fs::current_path();
  fs::current_path(dir.Path("prefs"));
  dir.Write("prefs/temp/vrd_A_S4.wav", "four");
  EXPECT_TRUE(Play("./temp/vrd_A_S4.wav"));
  fs::current_path(before);
  EXPECT_EQ(output.calls, (Calls{"close", "play " + playing}));
  EXPECT_EQ(dir.Read("prefs/temp/temp.wav"), "four");
}

TEST_F(SoundPlaybackTest, MissingFilesAndPlayerFailures) {
  EXPECT_FALSE(Play(dir.Path("prefs/temp/vrd_A_S9.wav")));
  EXPECT_EQ(output.calls, Calls{"close"});  // no message, also when not quiet
  EXPECT_FALSE(Play(""));

  const std::string own = dir.Write("dic/own.wav", "x");
  output.playWorks = false;
  EXPECT_FALSE(Play(own));
  EXPECT_EQ(output.calls, (Calls{"close", "play " + own, "beep",
                                 "message 音声再生のエラー: .WAV 形式の音声の再生に失敗しました。"
                                 "システムの構成に問題がある可能性があります。"}));
  EXPECT_FALSE(Play(own, true));
  EXPECT_EQ(output.calls, (Calls{"close", "play quiet " + own}));
}

TEST_F(SoundPlaybackTest, RealAudioGoesToItsPlayerOrItsDefaultProgram) {
  const std::string rm = dir.Write("prefs/temp/vrd_A_S1.Rm", "rm");
  const std::string message = std::string("message 音声再生のエラー: ") + kRealAudioFailureText;
  const std::string player = dir.Path("bin/raplay");

  // use_real_player: the default program, never from automatic playback.
  settings.useRealPlayer = true;
  output.openWorks = false;
  EXPECT_TRUE(Play(rm));
  EXPECT_EQ(output.calls, (Calls{"close", "open " + rm}));
  EXPECT_TRUE(Play(rm, true));
  EXPECT_EQ(output.calls, Calls{"close"});

  // Otherwise no player beside the viewer: the default program, and when
  // that fails the message.
  settings.useRealPlayer = false;
  output.openWorks = true;
  EXPECT_TRUE(Play(rm));
  EXPECT_EQ(output.calls, (Calls{"close", "open " + rm}));
  output.openWorks = false;
  EXPECT_FALSE(Play(rm));
  EXPECT_EQ(output.calls, (Calls{"close", "open " + rm, "beep", message}));
  EXPECT_FALSE(Play(rm, true));
  EXPECT_EQ(output.calls, Calls{"close"});

  // The player beside the viewer gets the path as one argument.
  dir.Write("bin/raplay", "#!");
  EXPECT_TRUE(Play(rm, true));
  EXPECT_EQ(output.calls, (Calls{"close", "start " + player + " [" + rm + "]"}));
  output.startWorks = false;
  output.openWorks = true;
  EXPECT_TRUE(Play(rm));
  EXPECT_EQ(output.calls, (Calls{"close", "start " + player + " [" + rm + "]", "open " + rm}));
  EXPECT_TRUE(fs::exists(rm));  // RealAudio sounds are never moved
}

}  // namespace
