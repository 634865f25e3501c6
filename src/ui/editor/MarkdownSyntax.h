#pragma once

#include "core/markdown/FenceLanguages.h"
#include "core/markdown/MarkdownScanner.h"

// The editor draws what the core's line scanner reads: a tag the highlighter paints is exactly a
// tag the index stores, and a tag inside code is neither.
namespace penlet::ui::editor {
using namespace penlet::markdown;
} // namespace penlet::ui::editor
