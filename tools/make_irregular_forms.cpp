// Makes res/001.dat, the irregular English word forms of the search with
// ending adjustment, from its readable list: lines "BASE: FORM FORM ...",
// "#" starting a comment line. Writes one record per line,
// "<w>BASE</w><v>FORM</v>...", scrambled as the engine reads it.
//   make_irregular_forms <list.txt> <001.dat>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

#include "search/irregular_forms.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: make_irregular_forms <list.txt> <001.dat>\n";
    return 2;
  }
  std::ifstream in(argv[1]);
  if (!in) {
    std::cerr << "cannot read " << argv[1] << "\n";
    return 1;
  }
  std::string records, line;
  int lineNumber = 0;
  while (std::getline(in, line)) {
    ++lineNumber;
    if (line.empty() || line[0] == '#') continue;
    const size_t colon = line.find(':');
    std::string base = line.substr(0, colon);
    if (colon == std::string::npos || base.empty() || base.find_first_of(" <>") != std::string::npos) {
      std::cerr << argv[1] << ":" << lineNumber << ": expected \"BASE: FORM ...\"\n";
      return 1;
    }
    records += "<w>" + base + "</w>";
    std::istringstream forms(line.substr(colon + 1));
    std::string form;
    while (forms >> form) {
      if (form.find_first_of("<>") != std::string::npos) {
        std::cerr << argv[1] << ":" << lineNumber << ": a form may not hold < or >\n";
        return 1;
      }
      records += "<v>" + form + "</v>";
    }
    records += "\n";
  }
  ScrambleIrregularForms(records.data(), records.size());
  std::ofstream out(argv[2], std::ios::binary | std::ios::trunc);
  out.write(records.data(), static_cast<std::streamsize>(records.size()));
  out.close();
  if (!out) {
    std::cerr << "cannot write " << argv[2] << "\n";
    std::remove(argv[2]);
    return 1;
  }
  return 0;
}
