/*
 * Builds a fixed-size dialog wholly in its constructor: a blue title band on top, and below it the
 * icon at the left and the version above the OK button at the right. The version label starts with
 * a placeholder, which gives way only to a product version read from the program file.
 * ShowAboutBox runs the dialog modally and publishes it in VersionForm for that time.
 */
#include "viewer/forms/version_form.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

#include "platform/qt/program_version.h"
#include "platform/qt/shell_open.h"
#include "viewer/forms/opened_windows.h"

TVersionForm* VersionForm = nullptr;

TVersionForm::TVersionForm(QWidget* owner, const std::string& programPath) : QDialog(owner) {
  setObjectName(QStringLiteral("VersionForm"));
  setWindowTitle(QStringLiteral("Vocabrineのバージョン情報"));
  setWindowFlag(Qt::WindowContextHelpButtonHint, false);
  QFont f(QStringLiteral("Tahoma"));
  f.setPixelSize(11);
  setFont(f);
  setFixedSize(360, 169);

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 12);
  Panel1 = new QWidget(this);
  Panel1->setObjectName(QStringLiteral("Panel1"));
  Panel1->setFixedHeight(41);
  // Without this a child widget leaves its background to the parent, and the blue set as the
  // Window colour would not be painted.
  Panel1->setAutoFillBackground(true);
  QPalette blue = Panel1->palette();
  blue.setColor(QPalette::Window, Qt::blue);
  blue.setColor(QPalette::WindowText, Qt::white);
  Panel1->setPalette(blue);
  auto* band = new QHBoxLayout(Panel1);
  Label1 = new QLabel(QStringLiteral("Vocabrine"), Panel1);
  Label1->setObjectName(QStringLiteral("Label1"));
  QFont title(QStringLiteral("Tahoma"));
  title.setPixelSize(32);
  title.setBold(true);
  Label1->setFont(title);
  band->addWidget(Label1);
  layout->addWidget(Panel1);

  auto* body = new QHBoxLayout;
  body->setContentsMargins(12, 8, 12, 0);
  Image1 = new QLabel(this);
  Image1->setObjectName(QStringLiteral("Image1"));
  Image1->setFixedSize(80, 80);
  // An icon can give a pixmap smaller than the size asked for; scaling makes it fill the 80 by 80
  // label.
  Image1->setScaledContents(true);
  Image1->setPixmap(qApp->windowIcon().isNull() ? style()->standardIcon(QStyle::SP_MessageBoxInformation).pixmap(80)
                                                : qApp->windowIcon().pixmap(80));
  body->addWidget(Image1);
  body->addStretch();
  // The version over the OK button, both clear of the right edge; the
  // button is the keyboard's and the mouse's way out.
  auto* right = new QVBoxLayout;
  Version = new QLabel(QStringLiteral("ver 0.0.0"), this);
  Version->setObjectName(QStringLiteral("Version"));
  Version->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  QFont bold(QStringLiteral("Tahoma"));
  bold.setPixelSize(13);
  bold.setBold(true);
  Version->setFont(bold);
  right->addWidget(Version);
  right->addStretch();
  OKButton = new QPushButton(QStringLiteral("OK"), this);
  OKButton->setObjectName(QStringLiteral("OKButton"));
  OKButton->setDefault(true);
  QObject::connect(OKButton, &QPushButton::clicked, this, &QDialog::accept);
  right->addWidget(OKButton, 0, Qt::AlignRight);
  body->addLayout(right);
  layout->addLayout(body);

  const std::string path = programPath.empty() ? platform::RunningProgramPath() : programPath;
  // When no version can be read, or its product string is empty, the label keeps "ver 0.0.0". A
  // string that is found replaces the whole label, the "ver" included.
  if (const auto version = platform::ReadProgramVersion(path); version && !version->product.empty())
    Version->setText(QString::fromStdString(version->product));
}

// The form lives on this stack frame, so VersionForm is valid only until exec returns and is reset
// before the form is destroyed.
void ShowAboutBox(QWidget* owner, const std::string& programPath) {
  TVersionForm form(owner, programPath);
  VersionForm = &form;
  form.exec();
  VersionForm = nullptr;
}
