#pragma once

#include "core/transfer/ImportTypes.h"
#include "core/transfer/ParserChoice.h"

#include <QByteArrayView>

class QThreadPool;

namespace penlet::transfer {

// Unpacks the archive and parses every member, in archive order, into the files that will become
// entries and the members skipped by reason. Nothing is written. Members are parsed on `pool` (the
// calling thread helps); without a pool, on the calling thread. Throws what readZipBytes throws.
PreparedImport prepareImport(QByteArrayView zipBytes, QThreadPool* pool = nullptr);

// Parses one member (used by prepareImport, also for checking a single file).
ParseOutcome parseMember(const ArchiveMember& member, ParserKind kind);

PreflightSummary buildPreflightSummary(const PreparedImport& prepared);

} // namespace penlet::transfer
