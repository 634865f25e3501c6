#pragma once

#include "core/common/TextBlanks.h"

// The text rules' blanks live on the bottom floor, so that the Markdown scanner reads them too.
namespace penlet::entries {
using penlet::blankClass;
using penlet::isBlank;
using penlet::trimBlank;
} // namespace penlet::entries
