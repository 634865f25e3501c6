#pragma once

#include <QString>
#include <QStringList>

namespace penlet::bridge {

// Splits a script into statements at every ";" followed by optional spaces, tabs and carriage
// returns and then a line feed or the end of the script. Pieces are trimmed; empty ones dropped.
// A ";" inside a line (a quoted text that goes on after it) does not split.
QStringList splitSqlScript(const QString& script);

} // namespace penlet::bridge
