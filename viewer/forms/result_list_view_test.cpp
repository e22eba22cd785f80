/*
 * Checks when a result row reports its full text because the view has cut it, and that a list
 * shows this text as a tooltip. The fixture feeds a real model and delegate from lambdas and one
 * fake dictionary. One test asks the delegate directly at chosen widths, and the other sends a
 * help event through a real list view.
 */
#include "viewer/forms/result_list_view.h"

#include <QApplication>
#include <QHelpEvent>
#include <QListView>
#include <QToolTip>
#include <gtest/gtest.h>

#include <map>
#include <memory>

#include "tests/support/headword_dictionary.h"

namespace {

using test_support::HeadwordDictionary;

const QString kLong = QStringLiteral("長い見出し語 & その続きがまだまだあります");

// A flat list of two hits (a long headword, a short one) and a group row
// whose caption is long.
class CutRowsTest : public testing::Test {
 protected:
  void SetUp() override {
    auto dic = std::make_unique<HeadwordDictionary>(1);
    dic->heads = {{1, kLong.toStdString()}, {2, "猫"}};
    registry_.Set(1, std::move(dic));
    hits_ = {{u"a", 1, 1}, {u"b", 1, 2}};
    ResultRowSource source;
    source.count = [] { return size_t(3); };
    // Rows 0 and 1 carry their own number as an index into hits_, so row 0 resolves to the long
    // headword and row 1 to the short one; row 2 is group 0.
    source.row = [](size_t row) {
      return row < 2 ? ResultRow{ResultRowKind::kHit, uint32_t(row)} : ResultRow{ResultRowKind::kGroup, 0};
    };
    source.caption = [](uint32_t) { return kLong; };
    source.expanded = [](uint32_t) { return false; };
    model_ = std::make_unique<ResultListModel>(std::move(source), nullptr);
    model_->Reset();
    delegate_ = std::make_unique<ResultItemDelegate>(registry_, hits_, "/p", false, nullptr);
  }

  // Asks the delegate about a row laid out at the given width, with no view involved; nullopt
  // means the row fits.
  std::optional<QString> Cut(int row, int width) const {
    QStyleOptionViewItem option;
    option.rect = QRect(0, 0, width, delegate_->rowHeight());
    return delegate_->CutRowText(option, model_->index(row, 0));
  }

  // Members are destroyed in reverse order, so the delegate goes before the registry and hits it
  // was built with.
  DictionaryRegistry registry_;
  std::vector<VRSearchResultItem> hits_;
  std::unique_ptr<ResultListModel> model_;
  std::unique_ptr<ResultItemDelegate> delegate_;
};

TEST_F(CutRowsTest, ARowTheListCutsGivesItsWholeText) {
  EXPECT_EQ(Cut(0, 60), kLong);
  EXPECT_EQ(Cut(2, 60), kLong);
  EXPECT_EQ(Cut(1, 60), std::nullopt);  // 猫 shows whole
  EXPECT_EQ(Cut(0, 5000), std::nullopt);
  EXPECT_EQ(Cut(2, 5000), std::nullopt);
}

TEST_F(CutRowsTest, TheListShowsItAsATooltip) {
  // The list does not take ownership of the model or the delegate; both stay with the fixture.
  QListView list;
  list.setModel(model_.get());
  list.setItemDelegate(delegate_.get());
  list.resize(80, 120);
  list.show();
  const QRect row = list.visualRect(model_->index(0, 0));
  QHelpEvent help(QEvent::ToolTip, row.center(), list.viewport()->mapToGlobal(row.center()));
  QApplication::sendEvent(list.viewport(), &help);
  // The "&" of the headword shows as itself.
  EXPECT_TRUE(QToolTip::text().contains(QStringLiteral("長い見出し語 &amp; その続き"))) << QToolTip::text().toStdString();
  QToolTip::hideText();
  list.setModel(nullptr);
}

}  // namespace
