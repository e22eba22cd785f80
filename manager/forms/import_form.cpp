#include "manager/forms/import_form.h"

#include <QAction>
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>
#include <algorithm>

#include "manager/forms/dialogs.h"
#include "manager/forms/opened_windows.h"
#include "manager/import_run.h"
#include "manager/user_dic_commands.h"
#include "platform/qt/message_box.h"
#include "platform/qt/tool_tip.h"
#include "userdic/text_dic_format.h"

TVSHImportForm* VSHImportForm = nullptr;
uint32_t ImportProgressCount = 0;

namespace {

// A label that keeps room for two lines of a long path.
QLabel* PathLabel(QWidget* parent) {
  auto* label = new QLabel(parent);
  label->setTextFormat(Qt::PlainText);  // a file's name is no markup
  label->setWordWrap(true);
  // A long path wraps within the dialog instead of widening it.
  label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
  label->setFixedHeight(2 * label->fontMetrics().height() + 4);
  label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  return label;
}

// The question asked when the chosen encoding cannot decode some of the
// source's characters, or the source is UTF-8 read in another encoding.
QString UndecodableQuestion(size_t count, TextEncoding encoding, bool readsAsUtf8) {
  const QString name = encoding == Utf8     ? QStringLiteral("UTF8")
                       : encoding == Cp1252 ? QStringLiteral("ASCII")
                                            : QStringLiteral("シフトJIS+ASCII");
  const QString stand = encoding == Utf8 ? QStringLiteral("\uFFFD") : encoding == Cp1252 ? QStringLiteral("?") : QStringLiteral("・");
  QString text;
  if (readsAsUtf8) {
    text = QStringLiteral("このファイルはUTF8で書かれているようです。選んだ文字コード「%1」で読むと、英数字以外の文字は別の文字に化けます。")
               .arg(name);
    if (count > 0) text += QStringLiteral("（読めない文字も%1個あります）").arg(count);
  } else {
    text = QStringLiteral("選んだ文字コード「%1」では読めない文字が%2個あります。このままでは「%3」に置き換わります。")
               .arg(name)
               .arg(count)
               .arg(stand);
  }
  return text + QStringLiteral("\n\nこのままインポートしますか？\n（「いいえ」を選ぶと何も書き出さずに戻ります。文字コードを選び直して下さい）");
}

// The run's view of the dialog: the progress label and the registration
// through the main window.
class DialogHost : public ImportRunHost {
 public:
  DialogHost(QLabel* label, ImportHost* mainForm, const TVSHImportForm::Dialogs& dialogs)
      : label_(label), mainForm_(mainForm), dialogs_(dialogs) {}
  void ShowStep(const std::u16string& text) override {
    SetLabelTextAndRepaint(label_, QString::fromStdU16String(text));
  }
  AddResult Register(const std::u16string& title, const std::string& formatName, const std::string& path,
                     const std::optional<std::string>& code) override {
    if (mainForm_ == nullptr) return AddResult::kNotOpened;
    return mainForm_->RegisterImported(title, formatName, path, code);
  }
  FormatTable Formats() const override { return mainForm_ ? mainForm_->ImportFormats() : BuiltInFormats(); }
  bool AcceptUndecodable(size_t count, TextEncoding encoding, bool readsAsUtf8) override {
    QApplication::beep();
    return dialogs_.askYesNo(UndecodableQuestion(count, encoding, readsAsUtf8), QStringLiteral("文字コードの確認"));
  }

 private:
  QLabel* label_;
  ImportHost* mainForm_;
  const TVSHImportForm::Dialogs& dialogs_;
};

// Ends the running state on every way out of the run.
class RunningScope {
 public:
  explicit RunningScope(std::function<void(bool)> set) : set_(std::move(set)) { set_(true); }
  ~RunningScope() { set_(false); }
  RunningScope(const RunningScope&) = delete;
  RunningScope& operator=(const RunningScope&) = delete;

 private:
  std::function<void(bool)> set_;
};

}  // namespace

void StepImportProgress(unsigned step) {
  if (VSHImportForm == nullptr) return;
  const uint32_t before = ImportProgressCount++;
  if (step != 0 && before % step == 0) VSHImportForm->StepProgressBar();
  if (VSHImportForm != nullptr && ImportProgressCount % 1000 == 0) QCoreApplication::processEvents();
}

void RunImportForm(ImportHost& host, const std::function<void(TVSHImportForm&)>& run) {
  TVSHImportForm form(&host);
  VSHImportForm = &form;
  run(form);
  VSHImportForm = nullptr;
}

void ExecImportForm(TVSHImportForm& form) { form.exec(); }

TVSHImportForm::TVSHImportForm(ImportHost* owner)
    : QDialog(owner ? owner->HostWindow() : nullptr), mainForm_(owner) {
  setWindowTitle(QStringLiteral("別形式の辞書データのインポート"));
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                 Qt::WindowCloseButtonHint);
  QFont font = this->font();
  font.setFamily(QStringLiteral("Tahoma"));
  font.setPixelSize(11);
  setFont(font);

  // The dialog takes the size its contents need (fonts differ between
  // systems), and keeps it.
  auto* layout = new QVBoxLayout(this);
  layout->setSizeConstraint(QLayout::SetFixedSize);

  // The source.
  GroupBox1 = new QGroupBox(QStringLiteral("インポートする辞書データ"), this);
  auto* source = new QGridLayout(GroupBox1);
  ImportFileType = new QGroupBox(QStringLiteral("ファイルの形式"), GroupBox1);
  auto* kinds = new QVBoxLayout(ImportFileType);
  ImportFileTypeItems = new QButtonGroup(ImportFileType);
  const char16_t* kindNames[] = {u"Jamming形式", u"辞郎形式(.txt)", u"タブ区切りテキスト", u"Vocabrineテキスト形式"};
  for (int i = 0; i < 4; ++i) {
    auto* radio = new QRadioButton(QString::fromUtf16(kindNames[i]), ImportFileType);
    ImportFileTypeItems->addButton(radio, i);
    kinds->addWidget(radio);
  }
  connect(ImportFileTypeItems, &QButtonGroup::idToggled, this, [this](int, bool checked) {
    if (checked) ImportFileTypeClick();
  });
  source->addWidget(ImportFileType, 0, 0);

  ImportTextEncoding = new QGroupBox(QStringLiteral("文字コード"), GroupBox1);
  auto* encodings = new QVBoxLayout(ImportTextEncoding);
  ImportTextEncodingItems = new QButtonGroup(ImportTextEncoding);
  const char16_t* encodingNames[] = {u"シフトJIS+ASCII", u"ASCII", u"UTF8"};
  for (int i = 0; i < 3; ++i) {
    auto* radio = new QRadioButton(QString::fromUtf16(encodingNames[i]), ImportTextEncoding);
    ImportTextEncodingItems->addButton(radio, i);
    encodings->addWidget(radio);
  }
  ImportTextEncodingItems->button(0)->setChecked(true);
  source->addWidget(ImportTextEncoding, 0, 1);
  // The reading option stands where the encodings stand; one of them shows.
  ImportJirouOption = new QWidget(GroupBox1);
  auto* option = new QVBoxLayout(ImportJirouOption);
  JirouRemoveYomi = new QCheckBox(QStringLiteral("読み仮名を削除"), ImportJirouOption);
  JirouRemoveYomi->setChecked(true);
  option->addWidget(JirouRemoveYomi);
  option->addStretch();
  source->addWidget(ImportJirouOption, 0, 1);
  // The encodings' room is kept while they are hidden: the kinds beside
  // them are never squeezed, and the dialog does not change size.
  source->setColumnMinimumWidth(1, std::max(ImportTextEncoding->sizeHint().width(), ImportJirouOption->sizeHint().width()));

  auto* where = new QHBoxLayout();
  Label1 = new QLabel(QStringLiteral("データの場所"), GroupBox1);
  where->addWidget(Label1);
  where->addStretch();
  ImportSelectPath = new QPushButton(QStringLiteral("選択"), GroupBox1);
  connect(ImportSelectPath, &QPushButton::clicked, this, [this] { ImportSelectPathClick(); });
  where->addWidget(ImportSelectPath);
  source->addLayout(where, 1, 0, 1, 2);
  ImportPath = PathLabel(GroupBox1);
  source->addWidget(ImportPath, 2, 0, 1, 2);
  layout->addWidget(GroupBox1);

  // The target.
  ExportPanel = new QGroupBox(QStringLiteral("インポートによって作られる辞書"), this);
  auto* target = new QGridLayout(ExportPanel);
  ExportType = new QGroupBox(QStringLiteral("ファイルの形式"), ExportPanel);
  auto* types = new QVBoxLayout(ExportType);
  ExportTypeVRText = new QRadioButton(QStringLiteral("Vocabrineテキスト形式（編集可・10MBまで）"), ExportType);
  ExportTypeVRBinary = new QRadioButton(QStringLiteral("Vocabrineバイナリ形式（編集不可・大型辞書）"), ExportType);
  ExportTypeVRText->setChecked(true);
  types->addWidget(ExportTypeVRText);
  types->addWidget(ExportTypeVRBinary);
  for (QRadioButton* radio : {ExportTypeVRText, ExportTypeVRBinary}) {
    connect(radio, &QRadioButton::toggled, this, [this](bool checked) {
      if (checked) ExportTypeClick();
    });
  }
  target->addWidget(ExportType, 0, 0, 1, 2);
  Label3 = new QLabel(QStringLiteral("名称"), ExportPanel);
  target->addWidget(Label3, 1, 0);
  ExportDicName = new QLineEdit(QStringLiteral("名称未設定"), ExportPanel);
  target->addWidget(ExportDicName, 1, 1);
  Label4 = new QLabel(QStringLiteral("保存先"), ExportPanel);
  target->addWidget(Label4, 2, 0);
  ExportSelectPath = new QPushButton(QStringLiteral("選択"), ExportPanel);
  connect(ExportSelectPath, &QPushButton::clicked, this, [this] { ExportSelectPathClick(); });
  target->addWidget(ExportSelectPath, 2, 1, Qt::AlignRight);
  ExportPath = PathLabel(ExportPanel);
  target->addWidget(ExportPath, 3, 0, 1, 2);
  layout->addWidget(ExportPanel);

  ProgressLabel = new QLabel(this);
  ProgressLabel->setTextFormat(Qt::PlainText);  // it names the files read
  ProgressLabel->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  layout->addWidget(ProgressLabel);
  ProgressBar = new QProgressBar(this);
  ProgressBar->setRange(0, 0);  // marquee
  ProgressBar->setTextVisible(false);
  layout->addWidget(ProgressBar);
  layout->addStretch();

  DoExecute = new QAction(QStringLiteral("実行"), this);
  connect(DoExecute, &QAction::triggered, this, [this] { DoExecuteExecute(); });
  button = new QPushButton(DoExecute->text(), this);
  connect(button, &QPushButton::clicked, DoExecute, &QAction::trigger);
  connect(DoExecute, &QAction::changed, button, [this] { button->setEnabled(DoExecute->isEnabled()); });
  layout->addWidget(button, 0, Qt::AlignHCenter);

  dialogs.chooseFolder = [this](const QString& caption) {
    return QFileDialog::getExistingDirectory(this, caption, QString(), QFileDialog::ShowDirsOnly);
  };
  dialogs.chooseOpenFile = [this](const QString& caption, const QString& filter) {
    const QString chosen = QFileDialog::getOpenFileName(this, caption, lastOpenFile_, filter);
    if (!chosen.isEmpty()) lastOpenFile_ = chosen;
    return chosen;
  };
  dialogs.chooseSaveFile = [this] {
    const QString start = lastSaveFile_.isEmpty() ? QStringLiteral("VRText.html") : lastSaveFile_;
    const QString chosen = QFileDialog::getSaveFileName(this, QString(), start,
                                                        QStringLiteral("Vocabrineテキスト形式 (*.html)"));
    if (!chosen.isEmpty()) lastSaveFile_ = chosen;
    return chosen;
  };
  dialogs.notify = [this](const QString& text, const QString& caption) {
    platform::ShowMessageBox(this, text, caption);
  };
  dialogs.askYesNo = [this](const QString& text, const QString& caption) {
    return platform::ShowMessageBox(this, text, caption, QMessageBox::Question,
                                    QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
  };

  FormCreate();
}

TVSHImportForm::~TVSHImportForm() {
  if (VSHImportForm == this) VSHImportForm = nullptr;
}

void TVSHImportForm::FormCreate() {
  ImportPath->clear();
  ExportPath->clear();
  ProgressLabel->clear();
  ProgressLabel->hide();
  ProgressBar->hide();
  // Choosing the first kind runs ImportFileTypeClick.
  ImportFileTypeItems->button(0)->setChecked(true);
  SourceSize = 0;
}

int TVSHImportForm::SourceKind() const { return ImportFileTypeItems->checkedId(); }

void TVSHImportForm::ImportFileTypeClick() {
  ImportTextEncoding->hide();
  ImportJirouOption->hide();
  ExportTypeVRText->setEnabled(true);
  const int kind = SourceKind();
  if (kind == 1) {
    ImportJirouOption->show();
  } else if (kind == 2) {
    ImportTextEncoding->show();
  } else if (kind == 3 || SourceSize > kTextDicSizeLimit) {
    // A text user dictionary becomes a binary one; a large source as well.
    ExportTypeVRText->setEnabled(false);
    ExportTypeVRBinary->setChecked(true);
  }
  ImportPath->clear();
  DoExecute->setEnabled(false);
}

void TVSHImportForm::ImportSelectPathClick() {
  if (running_) return;
  const int kind = SourceKind();
  QString chosen;
  if (kind == 0) {
    chosen = dialogs.chooseFolder(QStringLiteral("Jamming形式のデーターのDATAフォルダを選択して下さい"));
    if (chosen.isEmpty()) return;
    if (!IsJammingDataFolder(chosen.toStdString())) {
      Notify(QStringLiteral("Jamming形式のDATAフォルダを指定して下さい"),
             QStringLiteral("指定されたフォルダがDATAフォルダではありません"));
      return;
    }
  } else {
    static const struct {
      const char16_t* caption;
      const char16_t* filter;
    } kChoosers[] = {
        {nullptr, nullptr},
        {u"辞郎形式の.txtファイルを選択して下さい（PDIC形式の.DICファイルには対応していません）",
         u"辞郎形式の.txtファイル (*.txt)"},
        {u"タブ区切りの.txtファイルを選択して下さい",
         u"タブ区切りの.txtファイル (*.txt);;タブ区切りの.tsvファイル (*.tsv);;すべてのファイル (*)"},
        {u"Vocabrineテキスト形式の.htmlファイルを選択して下さい", u"Vocabrineテキスト形式の.htmlファイル (*.html)"},
    };
    if (kind < 1 || kind > 3) return;
    chosen = dialogs.chooseOpenFile(QString::fromUtf16(kChoosers[kind].caption),
                                    QString::fromUtf16(kChoosers[kind].filter));
    if (chosen.isEmpty()) return;
    std::string id;
    if (kind == 3 && !ReadTextDicId(chosen.toStdString().c_str(), id)) {
      Notify(QStringLiteral("指定されたファイルはVocabrineテキスト形式ではありません"), QString());
      return;
    }
  }
  // A word list saved as UTF-8 proposes its encoding; the user may still
  // choose another.
  if (kind == 2 && LooksLikeUtf8Source(chosen.toStdString())) ImportTextEncodingItems->button(2)->setChecked(true);
  ImportPath->setText(chosen);
  ImportPath->setToolTip(platform::PlainToolTip(chosen));
  SourceSize = MeasureImportSource(static_cast<ImportSourceKind>(kind), chosen.toStdString());
  if (SourceSize <= kTextDicSizeLimit) {
    ExportTypeVRText->setEnabled(true);
  } else {
    ExportTypeVRText->setEnabled(false);
    ExportTypeVRBinary->setChecked(true);
  }
  if (!ExportPath->text().isEmpty()) DoExecute->setEnabled(true);
}

void TVSHImportForm::ExportTypeClick() {
  ExportPath->clear();
  DoExecute->setEnabled(false);
}

void TVSHImportForm::ExportSelectPathClick() {
  if (running_) return;
  QString chosen;
  if (ExportTypeVRText->isChecked()) {
    chosen = dialogs.chooseSaveFile();
    if (chosen.isEmpty()) return;
    const QString completed = QString::fromStdString(WithHtmlExtension(chosen.toStdString()));
    // The save dialog asked about the name it gave, not about the completed one.
    if (completed != chosen && QFileInfo::exists(completed) &&
        !dialogs.askYesNo(completed + QStringLiteral(" は既に存在します。\n上書きしますか？"),
                          QStringLiteral("上書きの確認"))) {
      return;
    }
    chosen = completed;
  } else {
    chosen = dialogs.chooseFolder(
        QStringLiteral("データを保存するフォルダを指定して下さい（指定したフォルダ内のファイルは上書きされます）"));
    if (chosen.isEmpty()) return;
  }
  ExportPath->setText(chosen);
  ExportPath->setToolTip(platform::PlainToolTip(chosen));
  if (!ImportPath->text().isEmpty()) DoExecute->setEnabled(true);
}

void TVSHImportForm::DoExecuteExecute() {
  if (running_ || !DoExecute->isEnabled()) return;
  if (ExportDicName->text().isEmpty()) {
    Notify(QStringLiteral("辞書の名称を設定して下さい"), QString());
    return;
  }
  ImportRequest request;
  request.name = ExportDicName->text().toStdU16String();
  request.sourceKind = static_cast<ImportSourceKind>(SourceKind());
  request.sourcePath = ImportPath->text().toStdString();
  request.binaryTarget = ExportTypeVRBinary->isChecked();
  request.targetPath = ExportPath->text().toStdString();
  request.removeReadings = JirouRemoveYomi->isChecked();
  request.encodingChoice = ImportTextEncodingItems->checkedId();

  ImportOutcome outcome = ImportOutcome::kImportFailed;
  {
    RunningScope scope([this](bool on) { SetRunning(on); });
    ProgressBar->show();
    ProgressLabel->show();
    repaint();
    DialogHost host(ProgressLabel, mainForm_, dialogs);
    outcome = RunImport(request, host, [](unsigned step) { StepImportProgress(step); });
  }
  switch (outcome) {
    case ImportOutcome::kDone:
      if (request.binaryTarget) {
        Notify(QStringLiteral("メインウィンドウでインデックスを作成して下さい"),
               QStringLiteral("インポートが終了しました"));
      } else {
        Notify(QStringLiteral("インポートが終了しました"), QString());
      }
      accept();
      break;
    case ImportOutcome::kNoName:
    case ImportOutcome::kImportFailed:
      Notify(QStringLiteral("データのインポートに失敗しました"), QString());
      break;
    case ImportOutcome::kWriteFailed:
      Notify(QStringLiteral("辞書ファイルを書き出せませんでした。保存先を確認して下さい（ファイルが読み取り専用になって"
                            "いないかも確認して下さい）：\n") +
                 QString::fromStdString(request.targetPath),
             QString());
      break;
    case ImportOutcome::kNotRegistered:
      Notify(QStringLiteral("作成した辞書をリストに追加できませんでした"), QString());
      break;
    case ImportOutcome::kListRefused:
      break;  // the main window has said why
    case ImportOutcome::kCancelled:
      break;  // the user chooses again
  }
}

void TVSHImportForm::StepProgressBar() { ProgressBar->repaint(); }

void TVSHImportForm::SetRunning(bool running) {
  running_ = running;
  for (QWidget* control : std::initializer_list<QWidget*>{GroupBox1, ExportPanel, button}) {
    control->setEnabled(!running);
  }
  if (!running) {
    ProgressLabel->clear();
    ProgressLabel->hide();
    ProgressBar->hide();
    button->setEnabled(DoExecute->isEnabled());
    repaint();
  }
}

void TVSHImportForm::Notify(const QString& text, const QString& caption) {
  QApplication::beep();
  dialogs.notify(text, caption);
}

void TVSHImportForm::closeEvent(QCloseEvent* event) {
  // A run under way ends first.
  if (running_) {
    event->ignore();
    return;
  }
  QDialog::closeEvent(event);
}

void TVSHImportForm::reject() {
  if (running_) return;  // Escape too
  QDialog::reject();
}
