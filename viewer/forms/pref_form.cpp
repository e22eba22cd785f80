/*
 * Builds the preferences dialog in code, fills its controls from a ViewerPreferences and reads
 * them back into one. EditPreferences drives it: construct, SetPreferences, run modally, then
 * ReadPreferences once the dialog has been accepted. accept() makes a trial run of the same
 * ReadPreferences, so a number that does not parse keeps the dialog open. The two chosen fonts
 * live in members and the two colours in a property of their buttons; the labels and icons only
 * display them.
 */
#include "viewer/forms/pref_form.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QFontDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QSpinBox>
#include <QVBoxLayout>

#include "platform/qt/message_box.h"
#include "platform/qt/settings.h"
#include "viewer/forms/opened_windows.h"

namespace {

// An up-down whose edit takes any digits, so that a number out of range can
// be typed and then corrected with a beep, as the change handler does.
class UpDown : public QSpinBox {
 public:
  using QSpinBox::QSpinBox;
  using QAbstractSpinBox::lineEdit;

 protected:
  // The range 1 to 10 is deliberately not applied here: "25" counts as Acceptable, stays in the
  // edit and reaches IncrementalSearchMinChange, which puts it right. Empty text is Intermediate
  // so that the user can clear the edit before typing another number.
  QValidator::State validate(QString& text, int&) const override {
    for (QChar c : text)
      if (!c.isDigit()) return QValidator::Invalid;
    return text.isEmpty() ? QValidator::Intermediate : QValidator::Acceptable;
  }
};

// Digits only, or nothing at all; the range is not checked while typing, and the text goes to
// ParsePreferenceTexts as it stands. The edit owns its validator.
QLineEdit* NumberEdit(QWidget* parent, const char* name) {
  auto* edit = new QLineEdit(parent);
  edit->setObjectName(QString::fromLatin1(name));
  edit->setAlignment(Qt::AlignRight);
  edit->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), edit));
  edit->setMaximumWidth(64);
  return edit;
}

QString FontText(const QFont& font) { return font.family() + QStringLiteral(" : ") + QString::number(font.pointSize()); }

}  // namespace

// CustomizeWindowHint with only the title hint leaves the close button off the frame, so the
// dialog is left through OK, Cancel or the keyboard.
TPrefForm::TPrefForm(QWidget* owner) : QDialog(owner, Qt::Dialog | Qt::WindowTitleHint | Qt::CustomizeWindowHint) {
  setWindowTitle(QStringLiteral("環境設定"));
  setObjectName(QStringLiteral("PrefForm"));
  resize(408, 436);
  // Has no parent until column->addLayout(form) below hands it to the dialog's own layout.
  auto* form = new QFormLayout();

  // The label and button come in as references to pointers, so the lambda sets the form's members
  // themselves; they are unset until their row has been made.
  auto fontRow = [this, form](const QString& caption, QLabel*& label, QPushButton*& button, const char* buttonName) {
    auto* row = new QHBoxLayout();
    label = new QLabel(this);
    button = new QPushButton(QStringLiteral("選択"), this);
    button->setObjectName(QString::fromLatin1(buttonName));
    row->addWidget(label, 1);
    row->addWidget(button);
    form->addRow(caption, row);
  };
  fontRow(QStringLiteral("本文の標準フォント"), BodyFontLabel, BodyFontButton, "BodyFontButton");
  LatinFontName = new QComboBox(this);
  // Editable, so that a font outside the three suggestions can be typed or shown. ReadPreferences
  // stores the text as it stands, the last suggestion included.
  LatinFontName->setEditable(true);
  LatinFontName->addItems({QStringLiteral("Times New Roman"), QStringLiteral("Arial"), QStringLiteral("指定しない")});
  form->addRow(QStringLiteral("本文の欧文フォント"), LatinFontName);
  fontRow(QStringLiteral("リストのフォント"), ListFontLabel, ListyFontButton, "ListyFontButton");
  InputFontSize = new QComboBox(this);
  InputFontSize->setEditable(true);
  InputFontSize->setMaxVisibleItems(14);
  for (int32_t size : kInputFontSizes) InputFontSize->addItem(QString::number(size));
  // The list only offers common sizes; another number may be typed, and ParsePreferenceTexts
  // decides on it when OK is pressed.
  InputFontSize->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), InputFontSize));
  form->addRow(QStringLiteral("通常検索の入力欄のフォントサイズ"), InputFontSize);

  auto numberRow = [this, form](const QString& caption, const QString& range, QLineEdit* edit) {
    auto* row = new QHBoxLayout();
    row->addWidget(edit);
    row->addWidget(new QLabel(range, this));
    row->addStretch(1);
    form->addRow(caption, row);
  };
  NumHistories = NumberEdit(this, "NumHistories");
  NumInputs = NumberEdit(this, "NumInputs");
  VersionCheckInterval = NumberEdit(this, "VersionCheckInterval");
  numberRow(QStringLiteral("本文の履歴の最大数"), QStringLiteral("0-999"), NumHistories);
  numberRow(QStringLiteral("検索語の履歴の最大数"), QStringLiteral("0-999"), NumInputs);
  WordColoringColor = new QPushButton(QStringLiteral("選択"), this);
  WordColoringColor->setObjectName(QStringLiteral("WordColoringColor"));
  form->addRow(QStringLiteral("検索語に色をつける時の色"), WordColoringColor);
  numberRow(QStringLiteral("最新版の自動チェック"), QStringLiteral("日ごと（0-90, 0=OFF）"), VersionCheckInterval);

  UseSmallLetterForEachWordList = new QCheckBox(QStringLiteral("単語別リストの各見出しの単語を小文字にする"), this);
  UseSmallLetterForEachWordList->setChecked(true);
  IgnoreFocusForInput = new QCheckBox(QStringLiteral("検索語入力部にフォーカスがなくても文字入力を受けつける"), this);
  form->addRow(UseSmallLetterForEachWordList);
  form->addRow(IgnoreFocusForInput);

  // Held as an UpDown here because lineEdit() is protected in the Qt base class and made public
  // only by UpDown.
  auto* upDown = new UpDown(this);
  upDown->setObjectName(QStringLiteral("ISMUpDown"));
  upDown->setRange(1, 10);
  upDown->setValue(4);
  upDown->setAlignment(Qt::AlignRight);
  upDown->setMaximumWidth(64);
  ISMUpDown = upDown;
  // This edit belongs to the spin box, so it lives exactly as long as ISMUpDown.
  IncrementalSearchMin = upDown->lineEdit();
  IncrementalSearchMin->setObjectName(QStringLiteral("IncrementalSearchMin"));
  form->addRow(QStringLiteral("インクリメンタルサーチ開始文字数"), ISMUpDown);

  BackgroundColor = new QPushButton(QStringLiteral("選択"), this);
  BackgroundColor->setObjectName(QStringLiteral("BackgroundColor"));
  form->addRow(QStringLiteral("ウィンドウの背景色"), BackgroundColor);
  UseRealPlayer = new QCheckBox(QStringLiteral("RealAudioの再生に外部プレーヤーを使う"), this);
  form->addRow(UseRealPlayer);

  OKButton = new QPushButton(QStringLiteral("OK"), this);
  OKButton->setDefault(true);
  CancelButton = new QPushButton(QStringLiteral("Cancel"), this);
  auto* buttons = new QHBoxLayout();
  buttons->addStretch(1);
  buttons->addWidget(OKButton);
  buttons->addWidget(CancelButton);
  auto* column = new QVBoxLayout(this);
  column->addLayout(form);
  column->addStretch(1);
  column->addLayout(buttons);

  // Gives both buttons a stored colour from the start; ColorOf returns 0 for a button that has
  // none.
  SetColor(WordColoringColor, 0x0000FF);
  SetColor(BackgroundColor, 0xFFFFFF);

  QObject::connect(OKButton, &QPushButton::clicked, this, &TPrefForm::accept);
  QObject::connect(CancelButton, &QPushButton::clicked, this, &TPrefForm::reject);
  QObject::connect(BodyFontButton, &QPushButton::clicked, this, [this] { BodyFontButtonClick(); });
  QObject::connect(ListyFontButton, &QPushButton::clicked, this, [this] { ListyFontButtonClick(); });
  // textEdited fires for the user's typing but not for setText, so neither SetPreferences nor the
  // handler's own correction sets it off.
  QObject::connect(IncrementalSearchMin, &QLineEdit::textEdited, this, [this] { IncrementalSearchMinChange(); });
  for (QPushButton* button : {WordColoringColor, BackgroundColor}) {
    QObject::connect(button, &QPushButton::clicked, this, [this, button] {
      const QColor chosen = QColorDialog::getColor(platform::ColorFromValue(ColorOf(button)), this);
      // Cancelling the colour dialog returns an invalid colour, and the button then keeps the one
      // it had.
      if (chosen.isValid()) SetColor(button, platform::ValueFromColor(chosen));
    });
  }
}

// The property holds the value that ReadPreferences will return, cut to its low 24 bits:
// 0xFF123456 is kept as 0x123456. The icon is just a swatch for the user.
void TPrefForm::SetColor(QPushButton* button, uint32_t color) {
  button->setProperty("vr_color", QVariant::fromValue(color & 0xFFFFFFu));
  QPixmap swatch(16, 12);
  swatch.fill(platform::ColorFromValue(color));
  button->setIcon(QIcon(swatch));
}

uint32_t TPrefForm::ColorOf(const QPushButton* button) const { return button->property("vr_color").toUInt(); }

// Changes the member and its label together; ReadPreferences takes the font from the member, so
// setting the label alone would change nothing that is stored.
void TPrefForm::SetBodyFont(const QFont& font) {
  bodyFont = font;
  BodyFontLabel->setText(FontText(font));
}

void TPrefForm::SetListFont(const QFont& font) {
  listFont = font;
  ListFontLabel->setText(FontText(font));
}

void TPrefForm::BodyFontButtonClick() {
  bool ok = false;
  const QFont font = QFontDialog::getFont(&ok, bodyFont, this);
  if (ok) SetBodyFont(font);
}

void TPrefForm::ListyFontButtonClick() {
  bool ok = false;
  const QFont font = QFontDialog::getFont(&ok, listFont, this);
  if (ok) SetListFont(font);
}

// Runs after each keystroke. "7" is left alone, "25" becomes 10 and "0" becomes 1; a number too
// long for a qlonglong fails to convert and also becomes 1. Empty text passes without a beep, as
// the user may be about to type.
void TPrefForm::IncrementalSearchMinChange() {
  const QString text = IncrementalSearchMin->text();
  if (text.isEmpty()) return;
  bool ok = false;
  const qlonglong value = text.toLongLong(&ok);
  if (ok && value >= 1 && value <= 10) return;
  platform::Beep();
  const int corrected = ok && value > 10 ? 10 : 1;
  ISMUpDown->setValue(corrected);
  IncrementalSearchMin->setText(QString::number(corrected));
}

void TPrefForm::SetPreferences(const ViewerPreferences& p) {
  // A size of zero or less is no usable point size, so 10 stands in for it; accepting the dialog
  // then stores 10.
  SetBodyFont(QFont(QString::fromStdString(p.bodyFontName), p.bodyFontSize > 0 ? p.bodyFontSize : 10));
  SetListFont(QFont(QString::fromStdString(p.listFontName), p.listFontSize > 0 ? p.listFontSize : 10));
  LatinFontName->setEditText(QString::fromStdString(p.latinFontName));
  NumHistories->setText(QString::number(p.numHistories));
  NumInputs->setText(QString::number(p.numInputs));
  SetColor(WordColoringColor, p.wordColor);
  VersionCheckInterval->setText(QString::number(p.versionCheck));
  UseSmallLetterForEachWordList->setChecked(p.useSmallLetter);
  IgnoreFocusForInput->setChecked(p.ignoreFocus);
  SetColor(BackgroundColor, p.backgroundColor);
  UseRealPlayer->setChecked(p.useRealPlayer);
  const int item = InputFontSize->findText(QString::number(p.inputFontSize));
  // For a size not in the list, item is -1, which clears the selection and the edit text. The
  // number must therefore be written after this call, not before.
  InputFontSize->setCurrentIndex(item);
  if (item < 0) InputFontSize->setEditText(QString::number(p.inputFontSize));
  // The spin box limits the value to its range, so a stored 0 shows as 1 and a stored 15 as 10.
  ISMUpDown->setValue(p.incrementalSearchMin);
}

// All or nothing: the work is done on a copy, and prefs is assigned only after the number fields
// have parsed. On failure prefs is untouched and *bad names the field; on success *bad is kNone.
// The caller may pass null for bad.
bool TPrefForm::ReadPreferences(ViewerPreferences& prefs, PreferenceField* bad) const {
  ViewerPreferences p = prefs;
  // Filled by position, so the order must match the members of PreferenceTexts.
  const PreferenceTexts texts{NumHistories->text().toStdString(), NumInputs->text().toStdString(),
                              VersionCheckInterval->text().toStdString(), InputFontSize->currentText().toStdString()};
  const PreferenceField field = ParsePreferenceTexts(texts, p);
  if (bad) *bad = field;
  if (field != PreferenceField::kNone) return false;
  p.bodyFontName = bodyFont.family().toStdString();
  p.bodyFontSize = bodyFont.pointSize();
  p.listFontName = listFont.family().toStdString();
  p.listFontSize = listFont.pointSize();
  p.latinFontName = LatinFontName->currentText().toStdString();
  p.wordColor = ColorOf(WordColoringColor);
  p.useSmallLetter = UseSmallLetterForEachWordList->isChecked();
  p.ignoreFocus = IgnoreFocusForInput->isChecked();
  p.incrementalSearchMin = std::clamp(ISMUpDown->value(), 1, 10);
  p.backgroundColor = ColorOf(BackgroundColor);
  p.useRealPlayer = UseRealPlayer->isChecked();
  prefs = p;
  return true;
}

// The values read here are thrown away; the call only tests the fields. On failure QDialog::accept
// is not reached, so the dialog stays open with everything the user entered.
void TPrefForm::accept() {
  ViewerPreferences p;
  PreferenceField bad = PreferenceField::kNone;
  if (ReadPreferences(p, &bad)) {
    QDialog::accept();
    return;
  }
  // Nothing is stored until every field is right.
  QWidget* field = bad == PreferenceField::kNumHistories ? static_cast<QWidget*>(NumHistories)
                   : bad == PreferenceField::kNumInputs  ? static_cast<QWidget*>(NumInputs)
                   : bad == PreferenceField::kVersionCheck ? static_cast<QWidget*>(VersionCheckInterval)
                                                           : static_cast<QWidget*>(InputFontSize);
  // The font size message states its limits, while the other number fields share a general one,
  // their ranges being shown beside them.
  const QString text = bad == PreferenceField::kInputFontSize
                           ? QStringLiteral("フォントサイズには%1から%2までの数を入力してください")
                                 .arg(kMinTypedFontSize)
                                 .arg(kMaxTypedFontSize)
                           : QStringLiteral("数字を入力してください");
  platform::Beep();
  platform::ShowMessageBox(this, text, QStringLiteral("Vocabrine"), QMessageBox::Warning);
  // Comes after the message box has closed, so that the user returns to the field to be corrected.
  field->setFocus();
}

std::optional<ViewerPreferences> EditPreferences(QWidget* owner, const ViewerPreferences& current) {
  TPrefForm form(owner);
  form.SetPreferences(current);
  // Cancel and Escape both end here with nullopt, leaving the caller's settings as they were.
  // After exec the form is hidden but still exists, so its controls can be read below.
  if (form.exec() != QDialog::Accepted) return std::nullopt;
  ViewerPreferences prefs;
  // The dialog accepts OK only when every field is good.
  if (!form.ReadPreferences(prefs)) return std::nullopt;
  return prefs;
}
