// The result pane of the viewer's main window: the three lists of a
// search's hits (one by one, by dictionary, by headword), one tab each.
#pragma once

#include <QTabWidget>

#include <string>
#include <vector>

#include "viewer/forms/result_list_view.h"

class DictionaryRegistry;
class QListView;

class ResultPane : public QTabWidget {
 public:
  // hits: the window's hits, which the lists' rows point into;
  // prefFolder: where the lists find their pictures.
  ResultPane(const DictionaryRegistry& registry, const std::vector<VRSearchResultItem>& hits,
             const std::string& prefFolder, ResultRowSource flat, ResultRowSource byDic, ResultRowSource byWord,
             QWidget* parent);

  QListView* AbcList = nullptr;
  QListView* EachDicList = nullptr;
  QListView* EachWordList = nullptr;
  ResultListModel* abcModel = nullptr;
  ResultListModel* eachDicModel = nullptr;
  ResultListModel* eachWordModel = nullptr;
  ResultItemDelegate* abcDelegate = nullptr;
  ResultItemDelegate* eachDicDelegate = nullptr;
  ResultItemDelegate* eachWordDelegate = nullptr;
};
