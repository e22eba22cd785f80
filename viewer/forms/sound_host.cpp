#include "viewer/forms/sound_host.h"

#include <QAudioOutput>
#include <QMediaPlayer>
#include <QUrl>
#include <QWidget>

#include "platform/qt/message_box.h"
#include "platform/qt/shell_open.h"
#include "viewer/forms/logging.h"
#include "viewer/link_dispatcher.h"

namespace {

// The window's player, desktop and message boxes, as sound playback asks
// for them.
class WindowSoundOutput : public SoundOutput {
 public:
  WindowSoundOutput(QWidget* window, std::function<void()> stop, std::function<bool(const std::string&, bool)> play)
      : window_(window), stop_(std::move(stop)), play_(std::move(play)) {}
  void ClosePlayer() override { stop_(); }
  bool PlayFile(const std::string& path, bool quiet) override { return play_(path, quiet); }
  bool OpenWithDefaultProgram(const std::string& path) override { return platform::OpenWithDefaultProgram(path); }
  bool StartProgram(const std::string& program, const std::vector<std::string>& arguments) override {
    return platform::StartProgram(program, arguments);
  }
  void Beep() override { platform::Beep(); }
  void ShowMessage(const std::string& text, const std::string& caption) override {
    platform::ShowMessageBox(window_, QString::fromStdString(text), QString::fromStdString(caption));
  }

 private:
  QWidget* window_;
  std::function<void()> stop_;
  std::function<bool(const std::string&, bool)> play_;
};

}  // namespace

SoundHost::SoundHost(QWidget* window) : window_(window) {}

// The player goes first: its signals reach this host.
SoundHost::~SoundHost() { player_.reset(); }

void SoundHost::EnsurePlayer() {
  if (player_) return;
  player_ = std::make_unique<QMediaPlayer>();
  player_->setObjectName(QStringLiteral("MediaPlayer"));
  player_->setAudioOutput(new QAudioOutput(player_.get()));
  // The player reports what it cannot play after it has started.
  QObject::connect(player_.get(), &QMediaPlayer::errorOccurred, player_.get(),
                   [this](QMediaPlayer::Error, const QString& error) {
                     qCWarning(lcWindows).noquote() << "sound:" << error;
                     // One message a sound, however many errors the player finds.
                     if (quiet_ || errorTold_) return;
                     errorTold_ = true;
                     platform::Beep();
                     const std::string path = player_->source().toLocalFile().toStdString();
                     platform::ShowMessageBox(window_,
                                              QString::fromStdString(SoundPlaybackFailureText(UpperExtensionOf(path))),
                                              QString::fromUtf8(kSoundErrorCaption));
                   });
}

void SoundHost::Stop() {
  if (!player_) return;
  player_->stop();
  player_->setSource(QUrl());  // the file is let go
}

bool SoundHost::PlayFile(const std::string& path, bool quiet) {
  EnsurePlayer();
  // A failure found at once is told by playback itself, one found later by
  // the player's error signal.
  quiet_ = true;
  errorTold_ = false;
  player_->setSource(QUrl::fromLocalFile(QString::fromStdString(path)));
  player_->play();
  quiet_ = quiet;
  return player_->error() == QMediaPlayer::NoError;
}

bool SoundHost::Play(const SoundSettings& settings, const std::string& target, bool quiet) {
  WindowSoundOutput output(
      window_, [this] { Stop(); }, [this](const std::string& path, bool quietPlay) { return PlayFile(path, quietPlay); });
  return PlaySoundFile(output, settings, target, quiet);
}
