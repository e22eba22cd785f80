// The main window's links, sound, keys and wheel, selection search, version
// check and help menu, driven through the window (offscreen).
#include <QAbstractItemView>
#include <QAction>
#include <QElapsedTimer>
#include <QApplication>
#include <QComboBox>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMediaPlayer>
#include <QMenu>
#include <QMouseEvent>
#include <QRadioButton>
#include <QTabWidget>
#include <QTcpServer>
#include <QTimer>
#include <QToolButton>
#include <QWebEnginePage>
#include <QWebEngineView>
#include <QWheelEvent>
#include <QWindow>
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <memory>
#include <optional>
#include <sstream>

#include "platform/path.h"
#include "platform/registry.h"
#include "search/merged_entries.h"
#include "tests/support/qt_http_server.h"
#include "tests/support/qt_window_test_support.h"
#include "tests/support/settings_sandbox.h"
#include "viewer/forms/body_browser.h"
#include "viewer/forms/main_form.h"
#include "viewer/forms/version_check_host.h"
#include "viewer/link_dispatcher.h"
#include "viewer/startup.h"
#include "viewer/version_check.h"

namespace {

namespace fs = std::filesystem;
using window_test::WaitUntil;

constexpr uint32_t kLinkedId = 0x1E;
constexpr char kLinkedCode[] = "00112233445566778899AABBCCDDEEFF";

// A dictionary whose entries say their item number, and whose links
// "locN" resolve to item N.
class LinkedDictionary : public CVRDictionary {
 public:
  LinkedDictionary() : CVRDictionary("linked", kLinkedCode, kLinkedId, "") {}
  void GetHTML(uint32_t key, const std::vector<uint32_t>&, bool, int, std::string& title, std::string& html) override {
    if (title.empty()) title = "entry" + std::to_string(key);
    html += "<p>linked entry " + std::to_string(key) + "</p>";
  }
  bool ResolveLink(const char* locator, uint32_t* item) override {
    const std::string_view l(locator);
    if (!l.starts_with("loc")) return false;
    *item = static_cast<uint32_t>(std::stoul(std::string(l.substr(3))));
    return true;
  }
  // Its "_P" pages it makes through the allow-list, with the pages' policy.
  bool MakesLinkedPage(const MediaRef& ref) const override { return ref.mark == "_P"; }
};

using window_test::Shows;

// A monochrome bitmap all of whose dots are set, as the manager extracts
// external characters; its set dots are red here, to be told from text.
std::string BlackBitmap(int width, int height) {
  auto u32 = [](uint32_t v) { return std::string{char(v), char(v >> 8), char(v >> 16), char(v >> 24)}; };
  auto u16 = [](uint16_t v) { return std::string{char(v), char(v >> 8)}; };
  const int stride = ((width + 31) / 32) * 4;
  const uint32_t pixels = uint32_t(stride * height);
  std::string bmp = "BM" + u32(62 + pixels) + u32(0) + u32(62);
  bmp += u32(40) + u32(uint32_t(width)) + u32(uint32_t(height)) + u16(1) + u16(1) + u32(0) + u32(pixels) +
         u32(2835) + u32(2835) + u32(2) + u32(2);
  bmp += std::string("\0\0\xFF\0", 4) + std::string("\xFF\xFF\xFF\0", 4);  // 0 red, 1 white
  bmp += std::string(pixels, '\0');
  return bmp;
}

// Entries with a wide and a narrow external character between text, in
// the markup the readers give them.
class GaijiDictionary : public CVRDictionary {
 public:
  GaijiDictionary() : CVRDictionary("gaiji", kLinkedCode, kLinkedId, "") {}
  void GetHTML(uint32_t, const std::vector<uint32_t>&, bool, int lineHeight, std::string& title,
               std::string& html) override {
    title = "gaiji";
    const std::string h = std::to_string(lineHeight > 5 ? lineHeight - 5 : 1);
    html += "<p style=\"font-size: 40px\">T<img src=\"../dic/G/z_gaiji/A121.bmp\" height=\"" + h +
            "\" align=\"top\" alt=\"*\" />\xE3\x81\x82<img src=\"../dic/G/h_gaiji/2121.bmp\" height=\"" + h +
            "\" align=\"top\" alt=\"*\" />x</p>";
  }
};

// A mono 16-bit PCM WAV of a short tone.
std::string WavBytes(int milliseconds) {
  const uint32_t rate = 8000;
  const uint32_t samples = rate * uint32_t(milliseconds) / 1000;
  std::string data;
  for (uint32_t i = 0; i < samples; ++i) {
    const auto v = static_cast<int16_t>(8000 * std::sin(2 * M_PI * 440 * i / rate));
    data += char(v & 0xFF);
    data += char((v >> 8) & 0xFF);
  }
  auto u32 = [](uint32_t v) { return std::string{char(v), char(v >> 8), char(v >> 16), char(v >> 24)}; };
  auto u16 = [](uint16_t v) { return std::string{char(v), char(v >> 8)}; };
  return "RIFF" + u32(36 + uint32_t(data.size())) + "WAVEfmt " + u32(16) + u16(1) + u16(1) + u32(rate) +
         u32(rate * 2) + u16(2) + u16(16) + "data" + u32(uint32_t(data.size())) + data;
}

// A text user dictionary of three entries whose readings begin with じ.
void RegisterThreeEntries(const test_support::SettingsSandbox& sandbox) {
  std::vector<VRTextItem> items;
  for (const char* reading : {"じしょ", "じてん", "じびき"}) {
    VRTextItem item;
    item.headword = reading;
    item.forwardKeys = {reading};
    item.body = std::string("<p>entry ") + reading + "</p>";
    items.push_back(item);
  }
  window_test::RegisterTextDictionary(sandbox, "三つ", items);
}

class MainFormLinksTest : public testing::Test {
 protected:
  // `prepare` runs before the window is up, before what it does once up.
  std::unique_ptr<TVocabrineMainForm> Open(const std::function<void(TVocabrineMainForm&)>& prepare = {}) {
    auto form = std::make_unique<TVocabrineMainForm>(registry_);
    if (prepare) prepare(*form);
    form->FormCreate();
    QCoreApplication::processEvents();  // what the window tells once it is up
    registry_.Set(kLinkedId, std::make_unique<LinkedDictionary>());
    boxes_.shown.clear();
    return form;
  }
  static void Activate(TVocabrineMainForm& form) {
    form.activateWindow();
    ASSERT_TRUE(WaitUntil([&] { return form.isActiveWindow(); }, 5000));
  }
  // A key as the window's message loop delivers it.
  static void Key(TVocabrineMainForm& form, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QKeyEvent press(QEvent::KeyPress, key, modifiers);
    QApplication::sendEvent(form.windowHandle(), &press);
    QKeyEvent release(QEvent::KeyRelease, key, modifiers);
    QApplication::sendEvent(form.windowHandle(), &release);
  }
  std::string Pref(const std::string& name) const { return sandbox_.prefFolder() + "/" + name; }
  QUrl PrefUrl(const std::string& name) const { return QUrl::fromLocalFile(QString::fromStdString(Pref(name))); }
  // A page of the page folder, shown in the form's current tab.
  BodyBrowser* ShowPage(TVocabrineMainForm& form, const std::string& body) {
    const std::string name = "h/page" + std::to_string(++pages_) + ".html";
    sandbox_.WritePref(name, "<html lang=\"ja\"><head><meta charset=\"utf-8\"></head><body>" + body + "</body></html>");
    BodyBrowser* browser = form.GetCurrentBrowser(true);
    browser->Navigate(PrefUrl(name));
    // Shown, and refreshed from its file.
    EXPECT_TRUE(WaitUntil([&] { return browser->url() == PrefUrl(name) && !browser->IsLoading(); }));
    return browser;
  }

  test_support::SettingsSandbox sandbox_;
  window_test::MessageBoxRecorder boxes_;
  window_test::ShellRecorder shell_;
  DictionaryRegistry registry_;
  int pages_ = 0;
};

TEST_F(MainFormLinksTest, LinksBecomePagesOrOpenElsewhere) {
  auto form = Open();
  BodyBrowser* browser = ShowPage(*form, "<p>start</p>");
  ASSERT_TRUE(Shows(browser, QStringLiteral("start")));

  // An entry link followed in the browser: a page of that entry in the tab.
  browser->Navigate(PrefUrl("h/VRL_0000001E_loc5"));
  EXPECT_TRUE(Shows(browser, QStringLiteral("linked entry 5")));
  EXPECT_EQ(TestControls(*form).BodyPageControl->count(), 1);
  const QUrl entryPage = browser->url();
  EXPECT_TRUE(entryPage.toLocalFile().endsWith(QStringLiteral(".html")));

  // Not loaded, or not resolved: cancelled, the page stays, nothing said.
  for (const char* name : {"h/VRL_0000001F_loc5", "h/VRL_0000001E_nowhere", "h/VRL_zz_loc5"}) {
    EXPECT_TRUE(form->WebBrowserBeforeNavigate2(*browser, PrefUrl(name), true)) << name;
  }
  // A continuation: the entries it holds, in file order.
  std::ostringstream ndat;
  WriteMergedEntry(ndat, VRMergedDicEntry{kLinkedId, 7, {0}});
  WriteMergedEntry(ndat, VRMergedDicEntry{kLinkedId, 3, {0}});
  sandbox_.WritePref("h/rest.ndat", ndat.str());
  EXPECT_TRUE(form->WebBrowserBeforeNavigate2(*browser, PrefUrl("h/rest.ndat"), true));
  EXPECT_TRUE(Shows(browser, QStringLiteral("linked entry 3")));
  EXPECT_TRUE(Shows(browser, QStringLiteral("linked entry 7")));
  EXPECT_TRUE(boxes_.shown.empty());

  // Web addresses and documents open in their default programs; other
  // schemes nowhere. A page its dictionary made shows in the tab.
  shell_.requests.clear();
  EXPECT_TRUE(form->WebBrowserBeforeNavigate2(*browser, QUrl(QStringLiteral("https://example.com/word")), true));
  EXPECT_TRUE(form->WebBrowserBeforeNavigate2(*browser, QUrl(QStringLiteral("mailto:a@example.com")), true));
  const std::string pdf = sandbox_.WritePref("docs/manual.pdf", "%PDF");
  EXPECT_TRUE(form->WebBrowserBeforeNavigate2(*browser, QUrl::fromLocalFile(QString::fromStdString(pdf)), true));
  const std::string madePage = sandbox_.WritePref("temp/vrd_" + std::string(kLinkedCode) + "_P1.html", "<p/>");
  EXPECT_FALSE(form->WebBrowserBeforeNavigate2(*browser, QUrl::fromLocalFile(QString::fromStdString(madePage)), true));
  ASSERT_TRUE(WaitUntil([&] { return shell_.requests.size() == 2; }, 3000));
  EXPECT_EQ(shell_.requests[0].kind, platform::ShellRequest::kOpenUrl);
  EXPECT_EQ(shell_.requests[0].target, "https://example.com/word");
  EXPECT_EQ(shell_.requests[1].kind, platform::ShellRequest::kOpenFile);
  EXPECT_EQ(shell_.requests[1].target, pdf);

  // A sound the viewer does not play itself whose program cannot be found.
  shell_.works = false;
  const std::string ogg = sandbox_.WritePref("temp/vrd_" + std::string(kLinkedCode) + "_S1.ogg", "OggS");
  EXPECT_TRUE(form->WebBrowserBeforeNavigate2(*browser, QUrl::fromLocalFile(QString::fromStdString(ogg)), true));
  ASSERT_TRUE(WaitUntil([&] { return !boxes_.shown.empty(); }, 3000));
  EXPECT_EQ(boxes_.shown[0].second, QStringLiteral("音声再生のエラー"));
  EXPECT_TRUE(boxes_.shown[0].first.startsWith(QStringLiteral(".OGG 形式の音声の再生に失敗しました。")));

  // Pages of the folder go through; the tab still shows the continuation.
  EXPECT_FALSE(form->WebBrowserBeforeNavigate2(*browser, PrefUrl("h/page1.html"), true));
  EXPECT_TRUE(Shows(browser, QStringLiteral("linked entry 7")));
  EXPECT_EQ(TestControls(*form).BodyPageControl->count(), 1);
}

// A page that asks to go elsewhere by itself (a refresh to a web address,
// a document or an entry link, a form it would submit) stays where it is:
// no other program starts, no page of another entry shows, nothing is told.
TEST_F(MainFormLinksTest, APageGoesNowhereByItself) {
  auto form = Open();
  const std::string pdf = sandbox_.WritePref("docs/manual.pdf", "%PDF");
  const std::string targets[] = {"https://example.com/refresh", "file://" + pdf, "VRL_0000001E_loc5"};
  for (const std::string& target : targets) {
    shell_.requests.clear();
    BodyBrowser* browser = ShowPage(*form, "<meta http-equiv=\"refresh\" content=\"0;url=" + target +
                                               "\"><form action=\"" + target + "\"></form><p>stays</p>");
    const QUrl shown = browser->url();
    WaitUntil([] { return false; }, 1500);
    EXPECT_EQ(browser->url(), shown) << target;
    EXPECT_TRUE(Shows(browser, QStringLiteral("stays"))) << target;
    EXPECT_TRUE(shell_.requests.empty()) << target;
    EXPECT_EQ(TestControls(*form).BodyPageControl->count(), 1);
  }
  EXPECT_TRUE(boxes_.shown.empty());
}

TEST_F(MainFormLinksTest, EveryNavigationIsRefreshedOnce) {
  auto form = Open();
  BodyBrowser* browser = form->GetCurrentBrowser(true);
  int loads = 0;
  auto* page = static_cast<QWebEngineView*>(browser->view())->page();
  QObject::connect(page, &QWebEnginePage::loadFinished, page, [&](bool) { ++loads; });
  sandbox_.WritePref("h/one.html", "<p>one</p>");
  browser->Navigate(PrefUrl("h/one.html"));
  ASSERT_TRUE(WaitUntil([&] { return loads >= 2; }));
  EXPECT_FALSE(WaitUntil([&] { return loads > 2; }, 1500));  // the reload is not reloaded
  sandbox_.WritePref("h/two.html", "<p>two</p>");
  browser->Navigate(PrefUrl("h/two.html"));
  ASSERT_TRUE(WaitUntil([&] { return loads >= 4; }));
  EXPECT_FALSE(WaitUntil([&] { return loads > 4; }, 1500));
  EXPECT_TRUE(Shows(browser, QStringLiteral("two")));
}

// The empty page of a search that found nothing is on its way from the
// moment it is asked for, and the end of a load it overtook (the reload of
// a refresh) is not taken for its own: until it is shown, the browser is
// loading, and then it shows nothing of the earlier page.
TEST_F(MainFormLinksTest, AClearedBrowserNeverShowsTheEarlierPage) {
  auto form = Open();
  auto expectCleared = [](BodyBrowser* browser, const char* when) {
    EXPECT_TRUE(browser->IsLoading()) << when;
    ASSERT_TRUE(WaitUntil([&] { return !browser->HasDocument() && !browser->IsLoading(); })) << when;
    auto text = std::make_shared<std::optional<QString>>();
    browser->ToPlainText([text](const QString& t) { *text = t; });
    ASSERT_TRUE(WaitUntil([&] { return text->has_value(); })) << when;
    EXPECT_TRUE((*text)->trimmed().isEmpty()) << when << ": " << (*text)->toStdString();
  };

  // A page shown and refreshed, nothing under way.
  BodyBrowser* browser = ShowPage(*form, "<p>earlier</p>");
  ASSERT_TRUE(Shows(browser, QStringLiteral("earlier")));
  browser->Clear();
  expectCleared(browser, "idle");

  // Cleared while the refresh's reload of a new page is under way.
  auto* page = static_cast<QWebEngineView*>(browser->view())->page();
  for (int round = 0; round < 2; ++round) {
    int starts = 0;
    auto counting = QObject::connect(page, &QWebEnginePage::loadStarted, page, [&] { ++starts; });
    const std::string name = "h/reloaded" + std::to_string(round) + ".html";
    sandbox_.WritePref(name, "<p>reloaded page</p>");
    browser->Navigate(PrefUrl(name));
    ASSERT_TRUE(WaitUntil([&] { return starts >= 2; }));  // the page, then its reload
    QObject::disconnect(counting);
    browser->Clear();
    expectCleared(browser, "during a reload");
  }
}

TEST_F(MainFormLinksTest, AGeneratedWaveFilePlaysUnderItsPlayingNameAndEscapeStopsIt) {
  auto form = Open();
  Activate(*form);
  BodyBrowser* browser = ShowPage(*form, "<p>sound</p>");
  const std::string name = "temp/vrd_" + std::string(kLinkedCode) + "_S1.wav";
  const std::string wav = sandbox_.WritePref(name, WavBytes(300));
  EXPECT_TRUE(form->WebBrowserBeforeNavigate2(*browser, PrefUrl(name), true));
  ASSERT_TRUE(WaitUntil([&] { return form->mediaPlayer() != nullptr; }, 3000));
  EXPECT_EQ(form->mediaPlayer()->source().toLocalFile().toStdString(), Pref("temp/temp.wav"));
  EXPECT_FALSE(fs::exists(wav));  // moved to the playing name
  EXPECT_TRUE(fs::exists(Pref("temp/temp.wav")));
  EXPECT_TRUE(WaitUntil([&] { return form->mediaPlayer()->mediaStatus() == QMediaPlayer::EndOfMedia; }, 10000))
      << int(form->mediaPlayer()->mediaStatus()) << " " << form->mediaPlayer()->errorString().toStdString();
  EXPECT_TRUE(boxes_.shown.empty());

  // Played again (made anew by its dictionary in real use), then Escape stops it.
  sandbox_.WritePref(name, WavBytes(5000));
  ASSERT_TRUE(form->PlayLinkedSound(wav, false));
  ASSERT_TRUE(WaitUntil([&] { return form->mediaPlayer()->playbackState() == QMediaPlayer::PlayingState; }, 5000));
  Key(*form, Qt::Key_Escape);
  EXPECT_EQ(form->mediaPlayer()->playbackState(), QMediaPlayer::StoppedState);
  EXPECT_TRUE(form->mediaPlayer()->source().isEmpty());

  // A sound that is missing says nothing; one the player cannot read does, once.
  EXPECT_FALSE(form->PlayLinkedSound(Pref("temp/missing.wav"), false));
  const std::string broken = sandbox_.WritePref("dic/broken.wav", "not a sound at all");
  form->PlayLinkedSound(broken, false);
  ASSERT_TRUE(WaitUntil([&] { return !boxes_.shown.empty(); }, 10000));
  EXPECT_FALSE(WaitUntil([&] { return boxes_.shown.size() > 1; }, 1000));
  EXPECT_EQ(boxes_.shown[0].first,
            QStringLiteral(".WAV 形式の音声の再生に失敗しました。システムの構成に問題がある可能性があります。"));
  EXPECT_TRUE(fs::exists(broken));  // a sound outside the temp folder stays where it is
}

TEST_F(MainFormLinksTest, KeysRouteToSearchListBodyAndInputs) {
  window_test::RegisterSampleDictionary(sandbox_);
  auto form = Open();
  Activate(*form);
  // Enter in the result list searches; the list never sees it.
  TestControls(*form).NormalInput->setText(QStringLiteral("じしょ"));
  TestControls(*form).AbcList->setFocus();
  Key(*form, Qt::Key_Return);
  EXPECT_EQ(TestControls(*form).NormalCount->text(), QStringLiteral("1"));
  BodyBrowser* browser = form->GetCurrentBrowser(false);
  ASSERT_NE(browser, nullptr);
  ASSERT_TRUE(Shows(browser, QStringLiteral("dictionary")));

  // Tab: from the list into the body, from the body to the input; Shift+Tab
  // from the body to the list.
  TestControls(*form).AbcList->setFocus();
  Key(*form, Qt::Key_Tab);
  EXPECT_TRUE(form->bodyFocused);
  EXPECT_TRUE(WaitUntil([&] { return browser->isAncestorOf(QApplication::focusWidget()); }, 3000));
  EXPECT_EQ(TestControls(*form).CopyBody->shortcut(), QKeySequence(QStringLiteral("Ctrl+C")));
  Key(*form, Qt::Key_Backtab, Qt::ShiftModifier);
  EXPECT_EQ(QApplication::focusWidget(), TestControls(*form).AbcList);
  EXPECT_FALSE(form->bodyFocused);
  Key(*form, Qt::Key_Tab);
  ASSERT_TRUE(form->bodyFocused);
  Key(*form, Qt::Key_Tab);
  EXPECT_EQ(QApplication::focusWidget(), TestControls(*form).NormalInput);
  EXPECT_EQ(TestControls(*form).NormalInput->selectedText(), QStringLiteral("じしょ"));

  // The body menu opens at the body only while the body has the focus.
  EXPECT_FALSE(form->PopupBodyMenuAtBrowser());
  form->bodyFocused = true;
  EXPECT_TRUE(form->PopupBodyMenuAtBrowser());
  EXPECT_TRUE(TestControls(*form).BodyPopupMenu->isVisible());
  TestControls(*form).BodyPopupMenu->hide();

  // A right click over the body opens its menu; its press never reaches the body.
  const QPoint inBody = browser->mapTo(form.get(), QPoint(20, 20));
  const QPointF global = form->mapToGlobal(QPointF(inBody));
  QMouseEvent press(QEvent::MouseButtonPress, QPointF(inBody), global, Qt::RightButton, Qt::RightButton, Qt::NoModifier);
  EXPECT_TRUE(form->ApplicationEventsMessage(&press));
  QMouseEvent release(QEvent::MouseButtonRelease, QPointF(inBody), global, Qt::RightButton, Qt::NoButton,
                      Qt::NoModifier);
  form->bodyFocused = false;
  EXPECT_TRUE(form->ApplicationEventsMessage(&release));
  EXPECT_TRUE(form->bodyFocused);
  EXPECT_TRUE(TestControls(*form).BodyPopupMenu->isVisible());
  TestControls(*form).BodyPopupMenu->hide();
  // A left click released over the list takes the body's focus flag away.
  const QPoint inList = TestControls(*form).AbcList->mapTo(form.get(), QPoint(5, 5));
  QMouseEvent left(QEvent::MouseButtonRelease, QPointF(inList), form->mapToGlobal(QPointF(inList)), Qt::LeftButton,
                   Qt::NoButton, Qt::NoModifier);
  EXPECT_FALSE(form->ApplicationEventsMessage(&left));
  EXPECT_FALSE(form->bodyFocused);
  EXPECT_TRUE(form->focusCheckPending);
}

TEST_F(MainFormLinksTest, WithIgnoreFocusTheCursorKeysSteerListAndBody) {
  {
    platform::Registry reg;
    ASSERT_TRUE(reg.OpenKey(platform::kViewerRegistryKey, true));
    EXPECT_TRUE(reg.WriteBool("ignore_focus", true));
  }
  RegisterThreeEntries(sandbox_);
  auto form = Open();
  ASSERT_TRUE(form->ignoreFocus);
  Activate(*form);

  // Custom mode, three rows, the formula used: Tab goes A, B, C, formula, A,
  // each time with the whole text selected.
  TestControls(*form).menuCustomSearch->trigger();
  TestControls(*form).CustomMinus->click();
  TestControls(*form).CustomMinus->click();
  TestControls(*form).CustomUseFormula->click();
  for (int i = 0; i < 3; ++i) form->customFields[i].input->setText(QString(QChar(u'a' + i)));
  form->customFields[0].input->setFocus();
  form->CustomInputEnter(form->customFields[0].input);
  const std::vector<QLineEdit*> expected = {form->customFields[1].input, form->customFields[2].input,
                                            TestControls(*form).CustomFormula, form->customFields[0].input};
  for (QLineEdit* input : expected) {
    Key(*form, Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), input) << input->objectName().toStdString();
    EXPECT_EQ(input->selectedText(), input->text());
  }
  // The search words are the shown rows' texts, an empty one included.
  form->customFields[1].input->clear();
  std::vector<std::u16string> words;
  form->GetSearchWords(words);
  EXPECT_EQ(words, (std::vector<std::u16string>{u"a", u"", u"c"}));
  TestControls(*form).menuNormalSearch->trigger();
  TestControls(*form).NormalInput->setText(QStringLiteral("x"));
  form->GetSearchWords(words);
  EXPECT_EQ(words, std::vector<std::u16string>{u"x"});

  // Down moves the list's selection (and shows its entry) while the caret
  // stays in the input.
  TestControls(*form).NormalInput->setText(QStringLiteral("じ"));
  TestControls(*form).NormalInput->setFocus();
  Key(*form, Qt::Key_Return);
  ASSERT_EQ(TestControls(*form).NormalCount->text(), QStringLiteral("3"));
  BodyBrowser* browser = form->GetCurrentBrowser(false);
  ASSERT_NE(browser, nullptr);
  ASSERT_TRUE(Shows(browser, QStringLiteral("entry じしょ")));
  TestControls(*form).NormalInput->setFocus();
  Key(*form, Qt::Key_Down);
  EXPECT_EQ(form->SelectedRows(TestControls(*form).AbcList), std::vector<size_t>{1});
  EXPECT_TRUE(Shows(browser, QStringLiteral("entry じてん")));
  EXPECT_EQ(QApplication::focusWidget(), TestControls(*form).NormalInput);
  EXPECT_TRUE(form->focusCheckPending);

  // A long page in the body.
  std::string body;
  for (int i = 0; i < 300; ++i) body += "<p>line " + std::to_string(i) + "</p>";
  browser = ShowPage(*form, body);
  ASSERT_TRUE(Shows(browser, QStringLiteral("line 299")));
  TestControls(*form).NormalInput->setFocus();
  form->focusCheckPending = false;

  // Ctrl+Down scrolls the body one line; Ctrl+End to the end; the focus stays.
  const int line = QFontMetrics(form->font()).size(0, QStringLiteral("Agあ")).height();
  Key(*form, Qt::Key_Down, Qt::ControlModifier);
  EXPECT_TRUE(WaitUntil([&] { return browser->ScrollPosition().y() == line; }, 5000)) << browser->ScrollPosition().y();
  Key(*form, Qt::Key_End, Qt::ControlModifier);
  EXPECT_TRUE(WaitUntil([&] { return browser->ScrollPosition().y() > 1000; }, 5000));
  Key(*form, Qt::Key_Home, Qt::ControlModifier);
  EXPECT_TRUE(WaitUntil([&] { return browser->ScrollPosition().y() == 0; }, 5000));
  EXPECT_EQ(QApplication::focusWidget(), TestControls(*form).NormalInput);
  EXPECT_TRUE(form->focusCheckPending);

  // One wheel notch over the body scrolls two lines; half a notch nothing
  // until the next half.
  const QPoint inBody = browser->mapTo(form.get(), QPoint(30, 30));
  auto wheel = [&](int delta) {
    QWheelEvent e(QPointF(inBody), form->mapToGlobal(QPointF(inBody)), QPoint(), QPoint(0, delta), Qt::NoButton,
                  Qt::NoModifier, Qt::NoScrollPhase, false);
    return form->ApplicationEventsMessage(&e);
  };
  EXPECT_TRUE(wheel(-120));
  EXPECT_TRUE(WaitUntil([&] { return browser->ScrollPosition().y() == 2 * line; }, 5000));
  EXPECT_TRUE(wheel(-60));
  EXPECT_FALSE(WaitUntil([&] { return browser->ScrollPosition().y() != 2 * line; }, 500));
  EXPECT_TRUE(wheel(-60));
  EXPECT_TRUE(WaitUntil([&] { return browser->ScrollPosition().y() == 4 * line; }, 5000));
  // Over the list the list scrolls itself.
  const QPoint inList = TestControls(*form).AbcList->mapTo(form.get(), QPoint(5, 5));
  QWheelEvent overList(QPointF(inList), form->mapToGlobal(QPointF(inList)), QPoint(), QPoint(0, -120), Qt::NoButton,
                       Qt::NoModifier, Qt::NoScrollPhase, false);
  EXPECT_FALSE(form->ApplicationEventsMessage(&overList));
}

TEST_F(MainFormLinksTest, SelectedBodyTextIsSearched) {
  window_test::RegisterSampleDictionary(sandbox_);
  auto form = Open();
  BodyBrowser* browser = ShowPage(*form, "<p>じしょ </p>");
  ASSERT_TRUE(Shows(browser, QStringLiteral("じしょ")));
  EXPECT_FALSE(TestControls(*form).SearchSelection->isEnabled());  // nothing selected
  TestControls(*form).SelectAllBody->trigger();
  ASSERT_TRUE(WaitUntil([&] { return TestControls(*form).SearchSelection->isEnabled(); }, 10000))
      << "DEBUG sel=" << browser->HasSelection() << " text=" << browser->SelectedText().toStdString()
      << " loading=" << browser->IsLoading() << " url=" << browser->url().toString().toStdString()
      << " focus=" << (QApplication::focusWidget() ? QApplication::focusWidget()->metaObject()->className() : "none");
  TestControls(*form).SearchSelection->trigger();
  EXPECT_EQ(TestControls(*form).NormalInput->text(), QStringLiteral("じしょ"));
  EXPECT_EQ(TestControls(*form).NormalCount->text(), QStringLiteral("1"));

  // Two lines are not searched, and the command stays off.
  browser = ShowPage(*form, "<p>one</p><p>two</p>");
  ASSERT_TRUE(Shows(browser, QStringLiteral("two")));
  TestControls(*form).SelectAllBody->trigger();
  ASSERT_TRUE(WaitUntil([&] { return browser->HasSelection(); }, 10000));
  form->SearchSelectionUpdate();
  EXPECT_FALSE(TestControls(*form).SearchSelection->isEnabled());
  form->SearchSelectionExecute();
  EXPECT_EQ(TestControls(*form).NormalInput->text(), QStringLiteral("じしょ"));
}

// Giving the input back its focus on idle leaves a row selector's open list
// alone.
TEST_F(MainFormLinksTest, RefocusOnIdleLeavesAnOpenRowSelectorListAlone) {
  auto form = Open();
  Activate(*form);
  form->ignoreFocus = true;
  TestControls(*form).menuCustomSearch->trigger();
  QComboBox* selector = form->customFields[1].selector;
  // The user clicked the selector: it has the focus, its list is open.
  selector->setFocus();
  ASSERT_TRUE(WaitUntil([&] { return form->focusWidget() == selector; }, 5000));
  selector->showPopup();
  ASSERT_TRUE(WaitUntil([&] { return selector->view()->isVisible(); }, 5000));
  ASSERT_TRUE(form->isActiveWindow());
  form->focusCheckPending = true;
  form->ApplicationEventsIdle();
  QCoreApplication::processEvents();
  EXPECT_TRUE(selector->view()->isVisible());
  EXPECT_EQ(form->focusWidget(), selector);
  EXPECT_FALSE(form->focusCheckPending);
  selector->hidePopup();
}

// The viewer's and the manager's program files, each with its version mark.
class VersionCheckWindowTest : public MainFormLinksTest {
 protected:
  void WritePrograms(const std::string& viewer, const std::string& manager) {
    const std::string start = std::string("<<VR") + "VERSION:ProductVersion=1.6;FileVersion=";
    viewerPath_ = sandbox_.dir().Write("bin/vocabrine", "ELF..." + start + viewer + ">>...");
    if (!manager.empty()) sandbox_.dir().Write("bin/vocashelf", "ELF..." + start + manager + ">>...");
  }
  void SetHost(const std::string& host) {
    platform::Registry reg;
    ASSERT_TRUE(reg.OpenKey(platform::kViewerRegistryKey, true));
    EXPECT_TRUE(reg.WriteString("web_host", host));
  }
  static std::optional<double> LastChecked() {
    platform::Registry reg;
    if (!reg.OpenKeyReadOnly(platform::kViewerRegistryKey) || !reg.ValueExists("last_version_checked")) return std::nullopt;
    return reg.ReadDateTime("last_version_checked");
  }
  static void ForgetLastCheck() {
    platform::Registry reg;
    if (reg.OpenKey(platform::kViewerRegistryKey, true)) reg.DeleteValue("last_version_checked");
  }

  // A window whose programs are both 1.6.0.0, with the local server as its web site.
  std::unique_ptr<TVocabrineMainForm> OpenAgainstServer() {
    EXPECT_TRUE(server_.listening());
    WritePrograms("1.6.0.0", "1.6.0.0");
    SetHost(server_.host());
    auto form = Open();
    form->programPath = viewerPath_;
    return form;
  }

  window_test::LocalHttpServer server_;
  std::string viewerPath_;
};

TEST_F(VersionCheckWindowTest, MenuCheckAgainstALocalServer) {
  auto form = OpenAgainstServer();
  const QString upToDate = QString::fromUtf8(kUpToDateText);

  // Equal: the up-to-date message, and the check is recorded.
  server_.body = "1.6.0.0\r\n1.6.0.0\r\n";
  TestControls(*form).menuCheckLatestVersion->trigger();
  ASSERT_EQ(boxes_.shown.size(), 1u);
  EXPECT_EQ(boxes_.shown[0].first, upToDate);
  EXPECT_EQ(boxes_.shown[0].second, QStringLiteral("Vocabrine"));
  ASSERT_EQ(server_.paths, std::vector<std::string>{kLatestVersionPath});
  ASSERT_TRUE(LastChecked());
  EXPECT_NEAR(*LastChecked(), OleDateNow(), 1.0 / 24 / 60);

  // Newer, with LF line ends: the question; Yes opens the home page.
  boxes_.shown.clear();
  ForgetLastCheck();
  server_.body = "1.6.1.0\n1.6.0.0\n";
  platform::SetMessageBoxHook([&](const QString& text, const QString& caption) {
    boxes_.shown.emplace_back(text, caption);
    return QMessageBox::Yes;
  });
  TestControls(*form).menuCheckLatestVersion->trigger();
  ASSERT_EQ(boxes_.shown.size(), 1u);
  EXPECT_EQ(boxes_.shown[0].first, QString::fromUtf8(kNewerReleasedText));
  ASSERT_EQ(shell_.requests.size(), 1u);
  EXPECT_EQ(shell_.requests[0].kind, platform::ShellRequest::kOpenUrl);
  EXPECT_EQ(shell_.requests[0].target, server_.host() + "/vocabrine/");
  EXPECT_TRUE(LastChecked());

  // Malformed (three parts) with the other equal: nothing said, recorded.
  boxes_.shown.clear();
  ForgetLastCheck();
  server_.body = "1.6.0\r\n1.6.0.0";
  form->CheckLatestVersion(false);
  EXPECT_TRUE(boxes_.shown.empty());
  EXPECT_TRUE(LastChecked());

  // An HTTP error, then nobody listening: the connection message, and the
  // refusal named with the site; nothing recorded.
  ForgetLastCheck();
  server_.status = 500;
  form->CheckLatestVersion(false);
  ASSERT_EQ(boxes_.shown.size(), 1u);
  EXPECT_EQ(boxes_.shown[0].first, QStringLiteral("インターネットへの接続に失敗しました"));
  QTcpServer closed;
  ASSERT_TRUE(closed.listen(QHostAddress::LocalHost, 0));
  const std::string refusing = "http://127.0.0.1:" + std::to_string(closed.serverPort());
  SetHost(refusing);
  closed.close();
  form->CheckLatestVersion(false);
  ASSERT_EQ(boxes_.shown.size(), 2u);
  EXPECT_EQ(boxes_.shown[1].first,
            QStringLiteral("サーバーに接続を拒否されました（") + QString::fromStdString(refusing) + QStringLiteral("）"));
  form->CheckLatestVersion(true);  // silent: nothing
  ASSERT_TRUE(WaitUntil([&] { return !form->VersionCheckRunning(); }, 5000));
  EXPECT_EQ(boxes_.shown.size(), 2u);
  EXPECT_FALSE(LastChecked());

  // Without the manager beside the viewer.
  fs::remove(sandbox_.dir().Path("bin/vocashelf"));
  form->CheckLatestVersion(false);
  ASSERT_EQ(boxes_.shown.size(), 3u);
  EXPECT_EQ(boxes_.shown[2].first, QStringLiteral("Vocashelf が見つかりません"));
  // The test program carries no version: the check ends without a word.
  form->programPath = platform::RunningProgramPath();
  form->CheckLatestVersion(false);
  EXPECT_EQ(boxes_.shown.size(), 3u);
}

// An answer that is no latest-version file, one too large to be one, and a
// redirect to a local file: each named for what it is when asked for from
// the menu, none a word in the automatic check, and none recorded.
TEST_F(VersionCheckWindowTest, WhatKeptTheVersionAwayIsNamed) {
  auto form = OpenAgainstServer();
  const struct {
    const char* name;
    int status;
    QByteArray body;
    QByteArray headers;
    QString said;
  } cases[] = {
      // Its second line splits into four pieces at the blanks, as a version
      // line does: each compares as 0, an older version.
      {"markup", 200, "<!DOCTYPE html>\r\n<html><head><title>Wi-Fi login</title></head><body>Please sign in</body></html>",
       "",
       QStringLiteral("サーバーの応答に最新バージョンの情報がありませんでした")},
      {"over the cap", 200, "1.6.0.0\r\n1.6.0.0\r\n" + QByteArray(64 * 1024, ' '), "",
       QStringLiteral("サーバーの応答が大きすぎるため、最新バージョンの情報として読み込みませんでした")},
      {"to a local file", 302, "", "Location: file:///etc/passwd\r\n",
       QStringLiteral("サーバーが安全でない転送先（file:）を指定したため、接続を中止しました")},
  };
  for (const auto& c : cases) {
    server_.status = c.status;
    server_.body = c.body;
    server_.headers = c.headers;
    boxes_.shown.clear();
    ForgetLastCheck();
    TestControls(*form).menuCheckLatestVersion->trigger();
    ASSERT_EQ(boxes_.shown.size(), 1u) << c.name;
    EXPECT_EQ(boxes_.shown[0].first, c.said) << c.name;
    EXPECT_EQ(boxes_.shown[0].second, QStringLiteral("Vocabrine")) << c.name;
    EXPECT_FALSE(LastChecked()) << c.name;
    form->CheckLatestVersion(true);
    ASSERT_TRUE(WaitUntil([&] { return !form->VersionCheckRunning(); }, 5000)) << c.name;
    EXPECT_EQ(boxes_.shown.size(), 1u) << c.name;
    EXPECT_FALSE(LastChecked()) << c.name;
  }
  EXPECT_EQ(server_.paths.size(), 6u);
}

// A site that never answers: the check from the menu says that it waits,
// and a key the user presses there (Escape) stops it at once, while the
// window's events go on; nothing is said after and nothing recorded.
TEST_F(VersionCheckWindowTest, TheMenuCheckShowsThatItWaitsAndCanBeStopped) {
  auto form = OpenAgainstServer();
  server_.silent = true;
  form->versionCheckTimeoutMs = 20000;
  QString waitingText;
  bool timerRan = false;
  QTimer::singleShot(300, [&] {
    timerRan = true;
    QWidget* box = QApplication::activeModalWidget();
    if (!box || box->objectName() != QString::fromLatin1(kVersionCheckWaitingName)) return;
    for (const QLabel* label : box->findChildren<QLabel*>()) waitingText += label->text();
    // As the user's key reaches the box: through the event loop.
    QCoreApplication::postEvent(box, new QKeyEvent(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier));
    QCoreApplication::postEvent(box, new QKeyEvent(QEvent::KeyRelease, Qt::Key_Escape, Qt::NoModifier));
  });
  QElapsedTimer timer;
  timer.start();
  TestControls(*form).menuCheckLatestVersion->trigger();
  EXPECT_LT(timer.elapsed(), 5000);
  EXPECT_TRUE(timerRan);
  EXPECT_EQ(waitingText, QStringLiteral("最新バージョンを確認しています…"));
  EXPECT_EQ(server_.paths, std::vector<std::string>{kLatestVersionPath});
  EXPECT_TRUE(boxes_.shown.empty());
  EXPECT_FALSE(LastChecked());
  EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
  EXPECT_FALSE(IsEscapeKeyDown());
}

// The automatic check at start takes nothing from the window: while the
// site says nothing, what the user types reaches the search input; when the
// time is up, nothing is said and nothing recorded.
TEST_F(VersionCheckWindowTest, TheAutomaticCheckTakesNoInputFromTheWindow) {
  auto form = OpenAgainstServer();
  server_.silent = true;
  form->versionCheckTimeoutMs = 1500;
  QLineEdit* input = TestControls(*form).NormalInput;
  input->clear();
  QElapsedTimer timer;
  timer.start();
  QTimer::singleShot(100, [&] {
    QCoreApplication::postEvent(input, new QKeyEvent(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QStringLiteral("a")));
  });
  form->CheckLatestVersion(true);
  EXPECT_LT(timer.elapsed(), 1000);
  ASSERT_TRUE(WaitUntil([&] { return input->text() == QStringLiteral("a"); }, 1000));
  EXPECT_TRUE(form->VersionCheckRunning());  // still waiting for the site
  EXPECT_TRUE(WaitUntil([&] { return server_.paths.size() == 1; }, 1000));
  ASSERT_TRUE(WaitUntil([&] { return !form->VersionCheckRunning(); }, 10000));
  EXPECT_TRUE(boxes_.shown.empty());
  EXPECT_FALSE(LastChecked());
}

// What kept the site away is named from the menu, each in its own words:
// no answer in time, nothing listening at the address, and a web_host that
// names no web site.
TEST_F(VersionCheckWindowTest, ATimeOutARefusalAndABadAddressEachHaveTheirMessage) {
  auto form = OpenAgainstServer();
  form->versionCheckTimeoutMs = 1000;
  QTcpServer closed;
  ASSERT_TRUE(closed.listen(QHostAddress::LocalHost, 0));
  const std::string refusing = "http://127.0.0.1:" + std::to_string(closed.serverPort());
  closed.close();
  const struct {
    std::string host;
    bool silent;
    QString said;
  } cases[] = {
      {server_.host(), true, QStringLiteral("サーバーが1秒以内に応答しなかったため、接続を中止しました")},
      {refusing, false, QStringLiteral("サーバーに接続を拒否されました（") + QString::fromStdString(refusing) + "）"},
      {"www.quillmarsh.example", false,
       QStringLiteral("Webサイトのアドレスが正しくないため、接続できませんでした（設定 web_host：www.quillmarsh.example）")},
      {"http://quill marsh.example", false,
       QStringLiteral("Webサイトのアドレスが正しくないため、接続できませんでした（設定 web_host：http://quill marsh.example）")},
      {"http://127.0.0.1:99999", false,
       QStringLiteral("Webサイトのアドレスが正しくないため、接続できませんでした（設定 web_host：http://127.0.0.1:99999）")},
  };
  for (const auto& c : cases) {
    server_.silent = c.silent;
    SetHost(c.host);
    boxes_.shown.clear();
    TestControls(*form).menuCheckLatestVersion->trigger();
    ASSERT_EQ(boxes_.shown.size(), 1u) << c.host;
    EXPECT_EQ(boxes_.shown[0].first, c.said) << c.host;
    EXPECT_EQ(boxes_.shown[0].second, QStringLiteral("Vocabrine")) << c.host;
    EXPECT_FALSE(LastChecked()) << c.host;
  }
}

TEST_F(VersionCheckWindowTest, TheAutomaticCheckRunsWhenDueInTheOnlyWindow) {
  ASSERT_TRUE(server_.listening());
  WritePrograms("1.6.0.0", "1.6.0.0");
  SetHost(server_.host());
  server_.body = "1.6.0.0\r\n1.6.0.0\r\n";
  auto lastCheckedDaysAgo = [](int days) {
    platform::Registry reg;
    ASSERT_TRUE(reg.OpenKey(platform::kViewerRegistryKey, true));
    EXPECT_TRUE(reg.WriteDateTime("last_version_checked", OleDateNow() - days));
  };
  // The window checks once it is up, with its own program's version.
  auto open = [&] { return Open([&](TVocabrineMainForm& form) { form.programPath = viewerPath_; }); };
  lastCheckedDaysAgo(29);
  auto first = open();
  EXPECT_FALSE(WaitUntil([&] { return !server_.paths.empty(); }, 1000));
  // Due, but a second window: no check.
  lastCheckedDaysAgo(30);
  auto second = open();
  EXPECT_FALSE(WaitUntil([&] { return !server_.paths.empty(); }, 1000));
  second->close();
  second.reset();
  first->close();
  first.reset();
  // Due in the only window: checked in silence, and recorded.
  auto only = open();
  EXPECT_TRUE(WaitUntil([&] { return server_.paths.size() == 1; }, 5000));
  EXPECT_TRUE(WaitUntil([&] { return LastChecked() && *LastChecked() > OleDateNow() - 0.01; }, 5000));
  EXPECT_TRUE(boxes_.shown.empty());
}

TEST_F(MainFormLinksTest, HelpMenuOpensTheGuideAndTheHomePage) {
  auto form = Open();
  form->programPath = "/opt/vocabrine/vocabrine";
  TestControls(*form).menuOpenUsersGuid->trigger();
  TestControls(*form).menuOpenVocabrineHP->trigger();
  ASSERT_EQ(shell_.requests.size(), 2u);
  EXPECT_EQ(shell_.requests[0].kind, platform::ShellRequest::kOpenFile);
  EXPECT_EQ(shell_.requests[0].target, "/opt/vocabrine/Vocabrine ユーザーズガイド.html");
  EXPECT_EQ(shell_.requests[1].target, std::string(kDefaultWebHost) + "/vocabrine/");
  EXPECT_EQ(TestControls(*form).menuOpenUsersGuid->shortcut(), QKeySequence(Qt::Key_F1));
  EXPECT_TRUE(boxes_.shown.empty());
  // Nothing opens them: a message says so.
  shell_.works = false;
  TestControls(*form).menuOpenUsersGuid->trigger();
  TestControls(*form).menuOpenVocabrineHP->trigger();
  ASSERT_EQ(boxes_.shown.size(), 2u);
  EXPECT_TRUE(boxes_.shown[0].first.startsWith(QStringLiteral("ユーザーズガイドを開けませんでした")));
  EXPECT_TRUE(boxes_.shown[0].first.endsWith(QStringLiteral("/opt/vocabrine/Vocabrine ユーザーズガイド.html")));
  EXPECT_TRUE(boxes_.shown[1].first.startsWith(QStringLiteral("ホームページを開けませんでした")));
  EXPECT_EQ(boxes_.shown[1].second, QStringLiteral("Vocabrine"));
#ifdef VR_VOCABRINE_PATH
  // The guide is installed beside the built program.
  EXPECT_TRUE(fs::is_regular_file(platform::JoinPath(platform::FolderOf(VR_VOCABRINE_PATH), kUsersGuideFileName)));
#endif
}

// External characters in a page are as high as the text around them (one
// em), a narrow one half as wide as a wide one, and they stand where the
// text stands instead of being raised to the top of the line.
TEST_F(MainFormLinksTest, ExternalCharactersTakeTheSizeOfTheirText) {
  auto form = Open();
  registry_.Set(kLinkedId, std::make_unique<GaijiDictionary>());
  sandbox_.WritePref("dic/G/z_gaiji/A121.bmp", BlackBitmap(16, 16));
  sandbox_.WritePref("dic/G/h_gaiji/2121.bmp", BlackBitmap(8, 16));
  form->resize(900, 600);
  form->show();
  std::vector<VRMergedDicEntry> merged;
  MergeResultEntries(registry_, {VRDicEntry{kLinkedId, 1}}, merged);
  form->ShowEntries(merged, true);
  BodyBrowser* browser = form->GetCurrentBrowser(false);
  ASSERT_NE(browser, nullptr);
  ASSERT_TRUE(Shows(browser, QStringLiteral("x")));
  // The red boxes of the two pictures, as the page is drawn.
  QRect wide, narrow;
  ASSERT_TRUE(WaitUntil(
      [&] {
        const QImage image = browser->view()->grab().toImage().convertToFormat(QImage::Format_RGB32);
        std::vector<QRect> boxes;
        QRect current;
        for (int x = 0; x < image.width(); ++x) {
          int top = -1, bottom = -1;
          for (int y = 0; y < image.height(); ++y) {
            const QRgb p = image.pixel(x, y);
            if (qRed(p) > 200 && qGreen(p) < 60 && qBlue(p) < 60) {
              if (top < 0) top = y;
              bottom = y;
            }
          }
          if (top >= 0) {
            current = current.isNull() ? QRect(x, top, 1, bottom - top + 1) : current.united(QRect(x, top, 1, bottom - top + 1));
          } else if (!current.isNull()) {
            boxes.push_back(current);
            current = QRect();
          }
        }
        if (boxes.size() != 2) return false;
        wide = boxes[0];
        narrow = boxes[1];
        return true;
      },
      10000));
  // 40 px of text: pictures of 40 px, the narrow one 20 px wide.
  EXPECT_NEAR(wide.height(), 40, 2);
  EXPECT_NEAR(wide.width(), 40, 2);
  EXPECT_NEAR(narrow.height(), 40, 2);
  EXPECT_NEAR(narrow.width(), 20, 2);
  EXPECT_EQ(wide.top(), narrow.top());
}

}  // namespace
