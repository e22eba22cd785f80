// Format probes: each recognises an installed dictionary of one format from
// its files (fixed names relative to a folder, or the header of one file) and
// answers whether one is there. The factory runs them before it constructs a
// reader; the folder scan runs them to find dictionaries and takes their
// titles and characteristic files.
//
// Each probe lives beside its format's reader; this header gathers them, so
// that callers need not know the format folders, and the format table
// (format_table.h) holds each in the one form it uses.
//
// Paths are narrow UTF-8 with "/" between a folder and the names a probe
// adds. Installed dictionaries are often copies of CD-ROMs, so every name a
// probe tests is also found in another letter case or with a ";1" suffix.
// No probe throws, walks subfolders or writes anything; a missing, short or
// damaged file gives false (or -1).
#pragma once

#include <string>
#include <string_view>

#include "readers/eb/ebxa_probe.h"
#include "readers/eb/epwing_probe.h"
#include "readers/eb/logovista_probe.h"
#include "readers/eb/nec_hdh_probe.h"
#include "readers/formats/ccjad/ccjad_probe.h"
#include "readers/formats/cobuild/cobuild_probe.h"
#include "readers/formats/curalex3/curalex3_header.h"
#include "readers/formats/edic/edic_list.h"
#include "readers/formats/edic2/edic2_probe.h"
#include "readers/formats/hdh/sinidx_probe.h"
#include "readers/formats/petitroyal/petitroyal_probe.h"
#include "readers/formats/promedica/promedica_probe.h"
#include "readers/formats/roboword/roboword_titles.h"
#include "readers/formats/royalfj/royalfj_probe.h"
#include "readers/formats/srd/srd_probe.h"
#include "readers/formats/wikipedia/wikipedia_probe.h"
#include "readers/idm/idm_probe.h"
#include "readers/format_table.h"
#include "userdic/binary_dic_probe.h"

// The probe of a format name in the built-in format table (format_table.h);
// null when the format has none (the catalog formats, EPWING and EBXA,
// list several books per catalog and have finders of their own).
FormatProbe FindFormatProbe(std::string_view formatName);
