// The index marks: fixed spans that the IDM title renderers write around the
// texts to be indexed, only while the dictionary's index-marker mode is
// raised. CVRIDM::GetKeyWordList harvests the KEY texts as keywords and the
// DRV texts as forward words; INF texts stand in the page and are not read.
#pragma once

#include <string_view>

enum class IdmMarker : unsigned char {
  kNone,
  kKeyOpen,
  kKeyClose,
  kDrvOpen,
  kDrvClose,
  kInfOpen,
  kInfClose,
};

inline constexpr std::string_view kIdmKeyOpen =
    "<span style=\"color: red; font-weight: bold; \">[KEY]</span>";
inline constexpr std::string_view kIdmKeyClose =
    "<span style=\"color: red; font-weight: bold; \">[/KEY]</span>";
inline constexpr std::string_view kIdmDrvOpen =
    "<span style=\"color: aqua; font-weight: bold; \">[DRV]</span>";
inline constexpr std::string_view kIdmDrvClose =
    "<span style=\"color: aqua; font-weight: bold; \">[/DRV]</span>";
inline constexpr std::string_view kIdmInfOpen =
    "<span style=\"color: orange; font-weight: bold; \">[INF]</span>";
inline constexpr std::string_view kIdmInfClose =
    "<span style=\"color: orange; font-weight: bold; \">[/INF]</span>";

// The span of a marker; empty for kNone.
constexpr std::string_view IdmMarkerText(IdmMarker m) {
  switch (m) {
    case IdmMarker::kKeyOpen: return kIdmKeyOpen;
    case IdmMarker::kKeyClose: return kIdmKeyClose;
    case IdmMarker::kDrvOpen: return kIdmDrvOpen;
    case IdmMarker::kDrvClose: return kIdmDrvClose;
    case IdmMarker::kInfOpen: return kIdmInfOpen;
    case IdmMarker::kInfClose: return kIdmInfClose;
    case IdmMarker::kNone: break;
  }
  return {};
}
