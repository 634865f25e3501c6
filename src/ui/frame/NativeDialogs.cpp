/*
 * Shows blocking message boxes titled with the product name, unless a test has queued an answer:
 * then confirm returns that answer and alert returns without showing anything, and either call
 * clears it. Every call records its text first, so lastText sees it even when nothing was shown.
 */
#include "ui/frame/NativeDialogs.h"

#include "core/common/AppIdentity.h"

#include <QMessageBox>

namespace penlet::ui {
namespace {
std::optional<bool> g_nextAnswer;
QString g_lastText;
} // namespace

bool NativeDialogs::confirm(QWidget* parent, const QString& text)
{
    g_lastText = text;
    if (g_nextAnswer) {
        const bool answer = *g_nextAnswer;
        g_nextAnswer.reset();
        return answer;
    }
    return QMessageBox::question(parent, identity::productName(), text, QMessageBox::Ok | QMessageBox::Cancel,
                                 QMessageBox::Cancel)
           == QMessageBox::Ok;
}

void NativeDialogs::alert(QWidget* parent, const QString& text)
{
    g_lastText = text;
    // Alert uses up a queued answer too, whatever its value.
    if (g_nextAnswer) {
        g_nextAnswer.reset();
        return;
    }
    QMessageBox::information(parent, identity::productName(), text);
}

void NativeDialogs::setNextAnswer(std::optional<bool> answer)
{
    g_nextAnswer = answer;
}

QString NativeDialogs::lastText()
{
    return g_lastText;
}

} // namespace penlet::ui
