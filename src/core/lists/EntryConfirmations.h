#pragma once

#include "core/shell/UserRequests.h"

namespace penlet::lists {

// The questions asked before entries go to the trash or are deleted for good, for one entry
// (`count` 0) or a bulk selection of `count` entries. One source for the list and the panel.
shell::DialogRequest moveToTrashRequest(qsizetype count = 0);
shell::DialogRequest deleteForeverRequest(qsizetype count = 0);
// The same question asked on the full-screen entry of the narrow layout, which speaks of an entry.
shell::DialogRequest deleteOpenEntryForeverRequest();

} // namespace penlet::lists
