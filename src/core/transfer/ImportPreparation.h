#pragma once

#include "core/transfer/ImportTypes.h"
#include "core/transfer/ParserChoice.h"

#include <QByteArrayView>

namespace penlet::transfer {

// Unpacks the archive and parses every member, in archive order, into the files that will become
// entries and the members skipped by reason. Nothing is written. Throws what readZipBytes throws.
PreparedImport prepareImport(QByteArrayView zipBytes);

// Parses one member (used by prepareImport, also for checking a single file).
ParseOutcome parseMember(const ArchiveMember& member, ParserKind kind);

PreflightSummary buildPreflightSummary(const PreparedImport& prepared);

} // namespace penlet::transfer
