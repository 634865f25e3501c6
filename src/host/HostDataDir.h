#pragma once

#include <QString>
#include <QStringList>

namespace penlet::host {

// Where this copy keeps its data: "--data-dir DIR" (or "--data-dir=DIR"), else PENLET_DATA_DIR,
// else the per-user configuration folder named by the identifier. Only the folder is decided
// here; what lives in it belongs to the core.
QString resolveDataDir(const QStringList& arguments);

} // namespace penlet::host
