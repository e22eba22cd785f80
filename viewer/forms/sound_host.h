// The sound of one viewer window: the player, made at the window's first
// sound, and the programs and messages that sound playback asks for.
#pragma once

#include <memory>
#include <string>

#include "viewer/sound_playback.h"

class QMediaPlayer;
class QWidget;

class SoundHost {
 public:
  // window: the window over which failures are told.
  explicit SoundHost(QWidget* window);
  ~SoundHost();
  SoundHost(const SoundHost&) = delete;
  SoundHost& operator=(const SoundHost&) = delete;

  // Plays the sound a link target names (absolute, or relative to the page
  // folder); a quiet play tells no failure.
  bool Play(const SoundSettings& settings, const std::string& target, bool quiet);
  // Stops the sound and lets its file go.
  void Stop();
  // The player, once a sound has been played.
  QMediaPlayer* player() const { return player_.get(); }

 private:
  void EnsurePlayer();
  bool PlayFile(const std::string& path, bool quiet);

  QWidget* window_;
  std::unique_ptr<QMediaPlayer> player_;
  bool quiet_ = false;      // the sound playing now was started quietly
  bool errorTold_ = false;  // its failure has been told
};
