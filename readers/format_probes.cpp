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

bool ProbeLogoVista(const std::string& path, std::string& title) {
  return ReadEditionIndex(path.c_str(), title);
}

bool ProbeNecHDH(const std::string& path, std::string&) { return DetectNecHDH(path.c_str()); }

bool ProbeIDM(const std::string& path, std::string& title) {
  std::string contentFile;
  return DetectIDMType(path.c_str(), title, contentFile, nullptr);
}

bool ProbeBinaryDic(const std::string& path, std::string& title) {
  return ReadBinaryDicTitle(path.c_str(), title);
}

// The probes whose third output is the file they found.
template <bool (*detect)(const char*, std::string&, std::string&)>
bool ProbeWithFile(const std::string& path, std::string& title) {
  std::string file;
  return detect(path.c_str(), title, file);
}

bool ProbeWikiDump(const std::string& path, std::string& title) {
  return DetectWikipediaDump(path.c_str(), title);
}

constexpr FormatProbe kProbes[] = {
    {"SRD", ProbeSRD},
    {"LogoVista", ProbeLogoVista},
    {"idm", ProbeIDM},
    {"COBUILD", DetectCobuild},
    {"CCJAD", ProbeCCJAD},
    {"E-DIC", ProbeEDic},
    {"VRBinary", ProbeBinaryDic},
    {"Roboword", ProbeRoboword},
    {"E-DIC2", ProbeWithFile<DetectEDIC2>},
    {"RoyalFJ", ProbeWithFile<DetectRoyalFJ>},
    {"PetitRoyal", ProbeWithFile<DetectPetitRoyal>},
    {"WikiDump", ProbeWikiDump},
    {"qmx", ProbeCuralex3},
    {"Promedica3", ProbePromedica3},
    {"sinidx", ProbeSinidx},
    {"NEC HDH", ProbeNecHDH},
};

}  // namespace

std::span<const FormatProbe> FormatProbes() { return kProbes; }

const FormatProbe* FindFormatProbe(const std::string& formatName) {
  for (const FormatProbe& p : kProbes) {
    if (formatName == p.formatName) return &p;
  }
  return nullptr;
}
