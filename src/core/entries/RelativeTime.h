#pragma once

#include <QDateTime>
#include <QString>

// The age label of a list row. "now" is passed in (from the injected clock) so that labels are
// testable and every row of one refresh uses the same moment.
namespace penlet::entries {

// "Just now" (under a minute, or in the future), "5m ago", "3h ago", "Yesterday", "4d ago", or
// from 7 days on the short local date "May 14". Empty text when updatedAt is invalid.
QString relativeTimeLabel(const QDateTime& updatedAt, const QDateTime& now);

// The same for a stored timestamp text; empty text when it cannot be read.
QString relativeTimeLabel(const QString& updatedAt, const QDateTime& now);

} // namespace penlet::entries
