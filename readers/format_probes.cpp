#include "readers/format_probes.h"

namespace {

// These two probes give no title; the scan names such dictionaries itself.
bool ProbeSRD(const std::string& path, std::string&) { return DetectSRD(path.c_str()); }

bool ProbeCCJAD(const std::string& path, std::string&) { return DetectCCJAD(path.c_str()); }

bool ProbeSinidx(const std::string& path, std::string& title) {
  std::string itemFile;
  return DetectSinidx(path.c_str(), title, itemFile) >= 0;
}

bool ProbeCuralex3(const std::string& path, std::string& title) {
  return DetectCuralex3(path.c_str(), title);
}

bool ProbePromedica3(const std::string& path, std::string& title) {
  std::string indexFile;
  return DetectPromedica3(path.c_str(), title, indexFile);
}

bool ProbeEDic(const std::string& path, std::string& title) {
  std::string listFile;
  return DetectEDic(path.c_str(), title, listFile);
}

bool ProbeRoboword(const std::string& path, std::string& title) {
  return DetectRoboword(path.c_str(), title);
}

constexpr FormatProbe kProbes[] = {
    {"SRD", ProbeSRD},
    {"CCJAD", ProbeCCJAD},
    {"sinidx", ProbeSinidx},
    {"qmx", ProbeCuralex3},
    {"Promedica3", ProbePromedica3},
    {"E-DIC", ProbeEDic},
    {"Roboword", ProbeRoboword},
    {"COBUILD", DetectCobuild},
};

}  // namespace

std::span<const FormatProbe> FormatProbes() { return kProbes; }

const FormatProbe* FindFormatProbe(const std::string& formatName) {
  for (const FormatProbe& p : kProbes) {
    if (formatName == p.formatName) return &p;
  }
  return nullptr;
}
