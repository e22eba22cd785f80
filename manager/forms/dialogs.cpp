/*
 * Builds both dialogs in code, with no form files: each constructor creates the child widgets,
 * lays them out and connects the buttons, so a dialog is complete before its caller touches it.
 * Widgets are given a parent, which deletes them, so the public pointers are valid only as long as
 * their dialog. The preferences dialog hands its values over through those widgets: the caller
 * fills them, runs the dialog and reads them back if it was accepted. The about box needs no
 * filling, since its constructor looks up the version itself.
 */
#include "manager/forms/dialogs.h"

#include <QApplication>
#include <QCheckBox>
#include <QFileDialog>
#include <QFont>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include "common/preferences.h"
#include "manager/manager_settings.h"
#include "platform/path.h"
#include "platform/qt/program_version.h"

namespace {

// An up-down control whose number cannot be typed, only stepped.
class UpDownBox : public QSpinBox {
 public:
  // Only the inner line edit is read-only. Making the whole spin box read-only would stop the
  // arrows from stepping too.
  explicit UpDownBox(QWidget* parent) : QSpinBox(parent) { lineEdit()->setReadOnly(true); }
};

QFrame* LoweredPanel(QWidget* parent) {
  auto* panel = new QFrame(parent);
  panel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
  return panel;
}

// The about box's emblem: a closed book on a shelf.
QPixmap Emblem() {
  // The same 76 by 76 as Image1's fixed size, so the picture is shown unscaled; change both
  // together.
  QPixmap pixmap(76, 76);
  // A new pixmap's contents are undefined until filled, and the corners around the book must show
  // the dialog behind.
  pixmap.fill(Qt::transparent);
  QPainter p(&pixmap);
  p.setRenderHint(QPainter::Antialiasing);
  p.setBrush(QColor(0x2e, 0x5c, 0x8a));
  p.setPen(Qt::NoPen);
  p.drawRoundedRect(18, 8, 40, 54, 4, 4);
  p.setBrush(QColor(0xf2, 0xe6, 0xc9));
  // The pages: x 52 to 56 lies inside the cover's 18 to 58, so a 2 pixel strip of cover remains to
  // their right.
  p.drawRect(52, 12, 4, 46);
  p.setBrush(QColor(0x6b, 0x4a, 0x2b));
  p.drawRect(6, 64, 64, 6);
  return pixmap;
}

}  // namespace

TVSHPrefForm::TVSHPrefForm(QWidget* owner) : QDialog(owner) {
  setWindowTitle(QStringLiteral("環境設定"));
  // With CustomizeWindowHint only the listed decorations are requested, so no close button is
  // asked for; OK, Cancel and Escape end the dialog.
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);

  auto* layout = new QVBoxLayout(this);
  QFrame* panel1 = LoweredPanel(this);
  auto* top = new QGridLayout(panel1);
  top->addWidget(new QLabel(QStringLiteral("環境設定・インデックス用ディレクトリ"), panel1), 0, 0);
  // The text is a placeholder until the caller puts the folder in.
  PrefPathLabel = new QLabel(QStringLiteral("PrefPathLabel"), panel1);
  PrefPathLabel->setTextFormat(Qt::PlainText);  // a folder's name is no markup
  PrefPathLabel->setWordWrap(true);
  top->addWidget(PrefPathLabel, 1, 0);
  CahngePath = new QPushButton(QStringLiteral("変更"), panel1);
  top->addWidget(CahngePath, 1, 1);
  auto* warning = new QLabel(
      QStringLiteral("現在 Vocabrine が起動している場合は先に Vocabrine を終了してから変更してください。"),
      panel1);
  warning->setWordWrap(true);
  top->addWidget(warning, 2, 0, 1, 2);
  layout->addWidget(panel1);

  QFrame* panel2 = LoweredPanel(this);
  auto* middle = new QGridLayout(panel2);
  middle->addWidget(new QLabel(QStringLiteral("全文検索のインデックスサイズ（４～１０）"), panel2), 0, 0);
  FTSSizeUpDown = new UpDownBox(panel2);
  // The range also clamps values set from code: setValue(99) ends as 10.
  FTSSizeUpDown->setRange(kMinFtsIndexSize, kMaxFtsIndexSize);
  FTSSizeUpDown->setValue(kMinFtsIndexSize);
  FTSSizeUpDown->setAlignment(Qt::AlignCenter);
  middle->addWidget(FTSSizeUpDown, 0, 1);
  auto* explanation = new QLabel(
      QStringLiteral("この数値を大きくすると全文検索が高速になりますが、インデックスのサイズが数100MB～GB単位で大きくなり、"
                     "インデックス作成時間と使用メモリ量も大幅に増加します（メモリが足りなくなった場合は異常終了しますのでご注意"
                     "ください）。この数値を変えた場合は必ず全文検索がオンのすべての辞書のインデックスを作り直してください。"),
      panel2);
  explanation->setWordWrap(true);
  middle->addWidget(explanation, 1, 0, 1, 2);
  layout->addWidget(panel2);

  FTSIsDefault = new QCheckBox(QStringLiteral("辞書を追加するときに全文検索をオンの状態で追加する"), this);
  layout->addWidget(FTSIsDefault);

  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  Button1 = new QPushButton(QStringLiteral("OK"), this);
  Button1->setDefault(true);
  Button2 = new QPushButton(QStringLiteral("Cancel"), this);
  buttons->addWidget(Button1);
  buttons->addWidget(Button2);
  layout->addLayout(buttons);

  // Held in a member so that it can be replaced after construction. The lambda captures this, so
  // it must not outlive the dialog.
  chooseFolder = [this](const QString& caption, const QString& start) {
    return QFileDialog::getExistingDirectory(this, caption, start, QFileDialog::ShowDirsOnly);
  };
  // As wide as designed, as tall as the wrapped texts need at that width,
  // with a line to spare for what the panels' frames and fonts take.
  constexpr int kWidth = 484;
  setMinimumWidth(kWidth);
  // Measured only now because every widget must already be in the layout. A wrapped label's height
  // depends on its width, so a plain size hint serves only when nothing in the layout wraps.
  const int height = (layout->hasHeightForWidth() ? layout->totalHeightForWidth(kWidth) : layout->sizeHint().height()) +
                     fontMetrics().height();
  setMinimumHeight(height);
  resize(kWidth, height);

  connect(CahngePath, &QPushButton::clicked, this, [this] { CahngePathClick(); });
  connect(Button1, &QPushButton::clicked, this, &QDialog::accept);
  connect(Button2, &QPushButton::clicked, this, &QDialog::reject);
}

void TVSHPrefForm::CahngePathClick() {
  const std::string current = GetPreferencePathUtf8(kPrefBase);
  // A preference folder that does not exist yields an empty start, leaving the starting place to
  // the chooser.
  const QString start = platform::IsDirectory(current) ? QString::fromStdString(current) : QString();
  const QString chosen = chooseFolder(QStringLiteral("環境設定用フォルダの選択"), start);
  if (!chosen.isEmpty()) PrefPathLabel->setText(chosen);
}

// applicationFilePath needs the QApplication to exist already.
TVSHVersionForm::TVSHVersionForm(QWidget* owner)
    : TVSHVersionForm(owner, QCoreApplication::applicationFilePath()) {}

TVSHVersionForm::TVSHVersionForm(QWidget* owner, const QString& programFile) : QDialog(owner) {
  setWindowTitle(QStringLiteral("バージョン情報"));
  setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
  resize(264, 161);
  auto* layout = new QGridLayout(this);
  Image1 = new QLabel(this);
  Image1->setPixmap(Emblem());
  Image1->setFixedSize(76, 76);
  Image1->setScaledContents(true);
  layout->addWidget(Image1, 0, 0, 3, 1);
  Label1 = new QLabel(QStringLiteral("Vocashelf"), this);
  QFont bold = Label1->font();
  bold.setBold(true);
  bold.setPointSize(10);
  Label1->setFont(bold);
  layout->addWidget(Label1, 0, 1);
  Version = new QLabel(QStringLiteral("0.0.0"), this);
  Version->setAlignment(Qt::AlignCenter);
  Version->setFont(bold);
  layout->addWidget(Version, 1, 1);
  CopyRight = new QLabel(QStringLiteral("Copyright © Quillmarsh"), this);
  layout->addWidget(CopyRight, 2, 1);
  // A box that closes only from its frame leaves a user looking for the way out.
  OKButton = new QPushButton(QStringLiteral("OK"), this);
  OKButton->setDefault(true);
  layout->addWidget(OKButton, 3, 0, 1, 2, Qt::AlignCenter);
  connect(OKButton, &QPushButton::clicked, this, &QDialog::accept);

  // Without a version mark the "0.0.0" set above stays. A mark with ProductVersion=1.6 shows
  // "1.6", while one lacking ProductVersion still counts as found and leaves the label empty.
  if (const auto version = platform::ReadProgramVersion(programFile.toStdString())) {
    Version->setText(QString::fromStdString(version->product));
  }
}

void SetLabelTextAndRepaint(QLabel* label, const QString& text) {
  label->setText(text);
  // setText alone only schedules a paint for the event loop; repaint draws before returning,
  // though it does nothing while the label is hidden.
  label->repaint();
}
