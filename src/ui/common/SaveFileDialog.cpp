/*
 * Shows the system save dialog at a suggested name in a chosen folder, unless a queued answer
 * waits; that answer is returned once and cleared.
 */
#include "ui/common/SaveFileDialog.h"

#include <QDir>
#include <QFileDialog>
#include <QStandardPaths>

namespace penlet::ui {
namespace {
std::optional<QString> g_nextAnswer;
}

QString SaveFileDialog::ask(QWidget* parent, const QString& caption, const QString& suggestedName,
                            const QString& filter, const QString& startFolder)
{
    if (g_nextAnswer) {
        const QString answer = *g_nextAnswer;
        g_nextAnswer.reset();
        return answer;
    }
    const QString folder = initialFolder(startFolder);
    // Joining the name to the folder opens the dialog there with the name already filled in.
    return QFileDialog::getSaveFileName(parent, caption, QDir(folder).filePath(suggestedName), filter);
}

// Tries the given folder, then the download location, skipping empty or missing ones; home is the
// last resort.
QString SaveFileDialog::initialFolder(const QString& folder)
{
    // Never the folder the app was started from, where the dialog lands for a missing folder.
    for (const QString& candidate : {folder, QStandardPaths::writableLocation(QStandardPaths::DownloadLocation)})
        if (!candidate.isEmpty() && QDir(candidate).exists())
            return candidate;
    return QDir::homePath();
}

void SaveFileDialog::setNextAnswer(std::optional<QString> path)
{
    g_nextAnswer = std::move(path);
}

} // namespace penlet::ui
