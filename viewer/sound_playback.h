// Sound playback of the main window: plays a sound file an entry page links
// to. Ordinary sounds play in the window's own player; RealAudio sounds
// (".rm") go to a RealAudio player program beside the viewer, else to their
// default program. A sound of the temp folder is first moved to one fixed
// playing name per extension ("temp/temp.wav"), so that at most one such
// file is held open; its link has the dictionary make it again next time.
//
// The player, the desktop and the message boxes are the window's; this
// class decides what to ask of them.
#pragma once

#include <string>
#include <vector>

// What playback asks of the window.
class SoundOutput {
 public:
  virtual ~SoundOutput() = default;
  // Stops a sound that plays and releases its file.
  virtual void ClosePlayer() = 0;
  // Opens the file in the player and starts it; false when that failed at
  // once (a failure found later is the window's to report).
  virtual bool PlayFile(const std::string& path, bool quiet) = 0;
  virtual bool OpenWithDefaultProgram(const std::string& path) = 0;
  // Starts a program with arguments (never through a shell).
  virtual bool StartProgram(const std::string& program, const std::vector<std::string>& arguments) = 0;
  virtual void Beep() = 0;
  virtual void ShowMessage(const std::string& text, const std::string& caption) = 0;
};

struct SoundSettings {
  bool useRealPlayer = false;  // use_real_player: RealAudio opens with its default program
  std::string programFolder;   // the viewer's program folder (the RealAudio player lies there)
  std::string tempFolder;      // the preference folder's temp folder
};

// The RealAudio player program that may lie beside the viewer.
inline constexpr char kRealAudioPlayerName[] = "raplay";

// The caption of the failure messages is kSoundErrorCaption (link_dispatcher.h).
inline constexpr char kRealAudioFailureText[] =
    "Real Audio 形式の音声の再生に失敗しました。お使いのシステムにこの形式の音声を再生できるソフトウェアをインストール"
    "する必要があります";
// The player could not play the sound (upper-case extension with its dot).
std::string SoundPlaybackFailureText(const std::string& upperExtension);

// Plays one sound; path is absolute or relative to the current folder. True
// when playback was started or handed to a program. quiet: no beep and no
// message (a page's automatic playback). A missing file gives false without
// a message.
bool PlaySoundFile(SoundOutput& output, const SoundSettings& settings, const std::string& path, bool quiet);
