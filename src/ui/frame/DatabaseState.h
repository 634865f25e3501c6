#pragma once

#include <QString>

namespace penlet::ui {

// What the frame knows about the local database: still opening (a skeleton of the panes), open
// (the panes), or failed to open (the error text and "Try Again").
struct DatabaseState
{
    enum class Kind { Loading, Ready, Failed };

    Kind kind = Kind::Ready;
    QString message; // the failure's text, Failed only

    static DatabaseState loading() { return {Kind::Loading, {}}; }
    static DatabaseState ready() { return {Kind::Ready, {}}; }
    static DatabaseState failed(const QString& message) { return {Kind::Failed, message}; }

    bool operator==(const DatabaseState&) const = default;
};

} // namespace penlet::ui
