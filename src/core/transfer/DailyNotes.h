#pragma once

#include "core/transfer/ArchiveMember.h"

#include <QHash>
#include <QList>
#include <QString>

namespace penlet::transfer {

// Members named like a daily note ("[folder/]2024-01-15.md", also .markdown and .txt, any case;
// month 1–12, day 1–31) mapped to noon UTC of that day ("2024-01-15T12:00:00.000Z"). Days past a
// month's end roll over by calendar arithmetic (2024-02-31 → 2 March).
QHash<QString, QString> detectDailyNotes(const QList<ArchiveMember>& members);

} // namespace penlet::transfer
