#pragma once

#include "core/transfer/ArchiveMember.h"
#include "core/transfer/ImportTypes.h"
#include "core/transfer/Manifest.h"

#include <optional>
#include <variant>

namespace penlet::transfer {

enum class ParserKind { Native, Markdown, Html, Enex, DayOne, StandardNotes };

using ParserChoice = std::variant<ParserKind, SkipReason>;

// The parser for a member, or why it is skipped; first match wins: listed in the manifest,
// the manifest itself, larger than MAX_PARSE_BYTES, then by extension (case-insensitive), with
// JSON (and .txt) told apart by sniffing the first SNIFF_BYTES bytes.
ParserChoice chooseParser(const ArchiveMember& member, const std::optional<Manifest>& manifest);

} // namespace penlet::transfer
