/*
 * Shows the system open-file dialog unless a queued answer waits. That answer is returned once and
 * cleared, so only the next call uses it.
 */
#include "ui/common/OpenFileDialog.h"

#include <QDir>
#include <QFileDialog>

namespace penlet::ui {
namespace {
std::optional<QString> g_nextAnswer;
}

QString OpenFileDialog::ask(QWidget* parent, const QString& caption, const QString& filter)
{
    if (g_nextAnswer) {
        const QString answer = *g_nextAnswer;
        g_nextAnswer.reset();
        return answer;
    }
    return QFileDialog::getOpenFileName(parent, caption, QDir::homePath(), filter);
}

void OpenFileDialog::setNextAnswer(std::optional<QString> path)
{
    g_nextAnswer = std::move(path);
}

} // namespace penlet::ui
