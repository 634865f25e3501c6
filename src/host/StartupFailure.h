#pragma once

#include <QString>

class QMessageBox;

namespace penlet::host {

// A start that cannot go on (a malformed backend.json, an unknown launch option) says why on
// standard error and, since a desktop launch has no terminal to read it in, in a message box.
class StartupFailure
{
public:
    // The box that reports `reason`; the caller owns it.
    static QMessageBox* makeBox(const QString& reason);
    // Writes `reason` to standard error and shows the box until it is closed. Without a screen
    // (the offscreen or minimal platform) there is nobody to close it: standard error only.
    static void report(const QString& reason);
};

} // namespace penlet::host
