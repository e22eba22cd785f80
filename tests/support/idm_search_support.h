// An installed IDM title as the manager and the viewer use it, for the
// titles' end-to-end tests: detected by the IDM probe, made by the built-in
// factory's "idm" row, indexed by its own MakeIndex (the index run's step)
// and searched by one search engine.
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

// The title at `source` (of the install's tree), which the probe must find
// as `type` and the factory must make as a Title; null, the test failed,
// when any step fails.
template <class Title>
std::unique_ptr<search_test::SingleDictionarySearch> SearchInstalledTitle(const IdmInstall& install,
                                                                           const std::string& source,
                                                                           uint32_t type) {
  std::string title, content;
  uint32_t found = kIdmNoType;
  EXPECT_TRUE(DetectIDMType(source.c_str(), title, content, &found)) << source;
  EXPECT_EQ(found, type) << source;
  std::unique_ptr<CVRDictionary> made =
      CreateDictionary(title, "idm", source, install.work(), kCode, kDicId);
  if (dynamic_cast<Title*>(made.get()) == nullptr || !MakeIndexNow(*made, install.index())) {
    ADD_FAILURE() << "no indexed title at " << source;
    return nullptr;
  }
  auto search = std::make_unique<search_test::SingleDictionarySearch>(std::move(made), install.index());
  if (!search->ready()) {
    ADD_FAILURE() << "no search over " << install.index();
    return nullptr;
  }
  return search;
}

}  // namespace idm_test
