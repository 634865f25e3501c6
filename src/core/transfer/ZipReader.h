#pragma once

#include "core/transfer/ArchiveMember.h"

#include <QByteArrayView>
#include <QList>

namespace penlet::transfer {

// Unpacks a ZIP archive held in memory into its members, in the archive's order. Stored and
// deflated members are read; folders, "__MACOSX/", ".DS_Store", unsafe names and members larger
// than MAX_MEMBER_BYTES are left out without a trace. Inflating stops at the limit, so a small
// member that would inflate to gigabytes never is.
//
// Throws penlet::Error: "Archive too large to import safely." when the kept members add up to more
// than MAX_ARCHIVE_BYTES; otherwise a message naming why the archive cannot be read (not a ZIP,
// truncated, an encrypted member, a compression method other than stored or deflate, a member
// whose data does not match its header).
QList<ArchiveMember> readZipBytes(QByteArrayView bytes);

} // namespace penlet::transfer
