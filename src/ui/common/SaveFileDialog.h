#pragma once

#include <QString>

#include <optional>

class QWidget;

namespace penlet::ui {

// The operating system's own "save as" dialog. Tests queue the next answer instead of showing it.
class SaveFileDialog
{
public:
    // The chosen path, or an empty text when the user cancelled. The dialog starts in
    // initialFolder(folder).
    static QString ask(QWidget* parent, const QString& caption, const QString& suggestedName,
                       const QString& filter, const QString& folder = {});

    // `folder` when it exists, else the user's download folder when that exists, else home.
    static QString initialFolder(const QString& folder = {});

    // The next ask() answers this without showing anything (an empty text means cancelled).
    static void setNextAnswer(std::optional<QString> path);
};

} // namespace penlet::ui
