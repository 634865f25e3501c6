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
    QString folder = startFolder;
    if (folder.isEmpty())
        folder = QStandardPaths::writableLocation(QStandardPaths::DownloadLocation);
    if (folder.isEmpty())
        folder = QDir::homePath();
    return QFileDialog::getSaveFileName(parent, caption, QDir(folder).filePath(suggestedName), filter);
}

void SaveFileDialog::setNextAnswer(std::optional<QString> path)
{
    g_nextAnswer = std::move(path);
}

} // namespace penlet::ui
