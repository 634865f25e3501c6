#pragma once

#include <QString>

#include <optional>

class QWidget;

namespace penlet::ui {

// The operating system's own "open" dialog for one file. Tests queue the next answer instead of
// showing it.
class OpenFileDialog
{
public:
    // The chosen path, or an empty text when the user cancelled. Starts in the home folder.
    static QString ask(QWidget* parent, const QString& caption, const QString& filter);

    // The next ask() answers this without showing anything (an empty text means cancelled).
    static void setNextAnswer(std::optional<QString> path);
};

} // namespace penlet::ui
