/*
 * Builds the three result tabs from three row sources over one shared set of hits. Each source is
 * moved into a model of its own, and a delegate drawing on the registry and the hits is set beside
 * it on the list.
 */
#include "viewer/forms/result_pane.h"

#include <QAbstractItemView>
#include <QListView>

ResultPane::ResultPane(const DictionaryRegistry& registry, const std::vector<VRSearchResultItem>& hits,
                       const std::string& prefFolder, ResultRowSource flat, ResultRowSource byDic,
                       ResultRowSource byWord, QWidget* parent)
    : QTabWidget(parent) {
  setObjectName(QStringLiteral("ListPageControl"));
  setMinimumSize(100, 100);
  // Makes one tab and fills in the caller's model and delegate pointers. Both are children of the
  // list, so they are destroyed with it.
  auto makeList = [&](const char* name, const QString& caption, ResultRowSource source, ResultListModel*& model,
                      ResultItemDelegate*& delegate, bool tree) {
    auto* list = new QListView(this);
    list->setObjectName(QString::fromLatin1(name));
    list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    list->setUniformItemSizes(true);
    list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    model = new ResultListModel(std::move(source), list);
    delegate = new ResultItemDelegate(registry, hits, prefFolder, tree, list);
    list->setModel(model);
    list->setItemDelegate(delegate);
    addTab(list, caption);
    return list;
  };
  // The order of these calls is the tab order. Only the grouped lists pass true for tree.
  AbcList = makeList("AbcList", QStringLiteral("個別"), std::move(flat), abcModel, abcDelegate, false);
  EachDicList = makeList("EachDicList", QStringLiteral("辞書別"), std::move(byDic), eachDicModel, eachDicDelegate, true);
  EachWordList =
      makeList("EachWordList", QStringLiteral("単語別"), std::move(byWord), eachWordModel, eachWordDelegate, true);
}
