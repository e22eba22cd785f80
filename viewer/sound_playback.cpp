/*
 * Turns a sound path into a normalized full path, checks that the file exists and routes it by
 * extension. RealAudio goes through PlayRealAudio; other sounds reach PlayFile, after a rename if
 * they lie in the temp folder. No state is kept between calls.
 */
#include "viewer/sound_playback.h"

#include <filesystem>
#include <system_error>

#include "platform/path.h"
#include "viewer/link_dispatcher.h"

namespace {

namespace fs = std::filesystem;

std::string FullPathOf(const std::string& path) {
  std::error_code ec;
  const fs::path absolute = fs::absolute(fs::path(path), ec);
  // Normalizing drops parts such as "./", so "./temp/a.wav" seen from /p becomes /p/temp/a.wav and
  // can match the temp folder prefix later.
  return ec ? path : absolute.lexically_normal().string();
}

bool PlayRealAudio(SoundOutput& output, const SoundSettings& settings, const std::string& fullPath, bool quiet) {
  if (settings.useRealPlayer) {
    // Handed to the default program, whatever it answers; automatic
    // playback starts nothing.
    if (!quiet) output.OpenWithDefaultProgram(fullPath);
    return true;
  }
  const std::string player = platform::JoinPath(settings.programFolder, kRealAudioPlayerName);
  // A player that is missing or fails to start falls through to the default program.
  if (!settings.programFolder.empty() && platform::IsRegularFile(player) &&
      output.StartProgram(player, {fullPath}))
    return true;
  if (quiet) return false;
  if (output.OpenWithDefaultProgram(fullPath)) return true;
  output.Beep();
  output.ShowMessage(kRealAudioFailureText, kSoundErrorCaption);
  return false;
}

}  // namespace

std::string SoundPlaybackFailureText(const std::string& upperExtension) {
  return upperExtension + " 形式の音声の再生に失敗しました。システムの構成に問題がある可能性があります。";
}

bool PlaySoundFile(SoundOutput& output, const SoundSettings& settings, const std::string& path, bool quiet) {
  // Comes before any file work, so that the playing name is released before it is replaced.
  output.ClosePlayer();
  const std::string fullPath = FullPathOf(path);
  std::error_code ec;
  if (path.empty() || !fs::is_regular_file(fullPath, ec)) return false;

  const std::string upper = UpperExtensionOf(fullPath);
  // Decided before the move below, so a RealAudio file keeps its name.
  if (upper == ".RM") return PlayRealAudio(output, settings, fullPath, quiet);

  std::string playPath = fullPath;
  const std::string& temp = settings.tempFolder;
  // Only files inside the temp folder move; a dictionary's own sound plays
  // where it is.
  if (!temp.empty() && fullPath.size() > temp.size() + 1 && fullPath.starts_with(temp) &&
      fullPath[temp.size()] == '/') {
    playPath = temp + "/temp" + platform::ExtensionOf(fullPath);
    // A link to the playing file itself must skip this, or the remove would delete the sound about
    // to play.
    if (playPath != fullPath) {
      fs::remove(playPath, ec);
      fs::rename(fullPath, playPath, ec);
    }
  }
  if (output.PlayFile(playPath, quiet)) return true;
  if (!quiet) {
    output.Beep();
    output.ShowMessage(SoundPlaybackFailureText(upper), kSoundErrorCaption);
  }
  return false;
}
