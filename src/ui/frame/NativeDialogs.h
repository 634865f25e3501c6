#pragma once

#include <QString>

#include <optional>

class QWidget;

namespace penlet::ui {

// The operating system's own message boxes, for the few places that want a blocking native
// question (the conflict screen before it discards merged text). Tests queue the next answer.
class NativeDialogs
{
public:
    // OK answers true, Cancel or closing answers false.
    static bool confirm(QWidget* parent, const QString& text);
    static void alert(QWidget* parent, const QString& text);

    // The next confirm answers this without showing anything (alerts are skipped too while set).
    static void setNextAnswer(std::optional<bool> answer);
    static QString lastText();
};

} // namespace penlet::ui
