#pragma once

#include <QByteArrayView>
#include <QString>

namespace penlet::bench {

// Writes "<folder>/penlet.db" at the current layout holding `entries` encrypted entries of about
// 1 KB each (every fifth one a note, the rest dated journal entries), all marked synced, with their
// tags indexed — what a device holds after a first full sync. The key is random and thrown away:
// opening the database never needs it.
void writeStartupCorpus(const QString& folder, int entries);

// Adds the same entries to the database of a signed-in profile, keeping what it already holds,
// encrypted with that profile's master key so the unlocked app can read them. `noteEvery` (0: no
// notes) and the hours between two entries' dates shape the mix and the span.
void addStartupCorpus(const QString& folder, int entries, QByteArrayView key, int noteEvery = 5,
                      double hoursApart = 1.0);

} // namespace penlet::bench
