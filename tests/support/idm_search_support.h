// The way of the IDM title search tests from an installed folder to a
// search: the title's type detected, its reader made by the built-in
// factory, indexed by its own MakeIndex and searched alone.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "index/index_sink.h"
#include "readers/factory.h"
#include "readers/idm/idm_probe.h"
#include "tests/support/idm_test_support.h"
#include "tests/support/search_test_support.h"

namespace idm_test {

// The title of `install` at `source` detected as `type` (its detected
// title in `title`), made by the factory as a `Title` with kCode and
// kDicId, indexed into install.index() and searched alone in `search`. Run
// it under ASSERT_NO_FATAL_FAILURE: a failed step ends the test.
template <class Title>
void SearchInstalledTitle(const IdmInstall& install, const std::string& source, uint32_t type,
                          std::string& title,
                          std::unique_ptr<search_test::SingleDictionarySearch>& search) {
  std::string content;
  uint32_t detected = 0;
  ASSERT_TRUE(DetectIDMType(source.c_str(), title, content, &detected));
  ASSERT_EQ(detected, type);
  std::unique_ptr<CVRDictionary> made = CreateDictionary(title, "idm", source, install.work(), kCode, kDicId);
  ASSERT_NE(dynamic_cast<Title*>(made.get()), nullptr);
  ASSERT_TRUE(MakeIndexNow(*made, install.index()));
  search_test::ExpectWellFormedIndex(install.index());
  search = std::make_unique<search_test::SingleDictionarySearch>(std::move(made), install.index());
  ASSERT_TRUE(search->ready());
}

}  // namespace idm_test
