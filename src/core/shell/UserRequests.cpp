/*
 * Routes toasts and yes/no dialogs from core code to whichever widget hosts are installed on the
 * process-wide registry. A toast with no host is dropped. ask returns a started future that the
 * host's answer callback resolves, or that resolves at once with the dismissal answer when no host
 * is installed.
 */
#include "core/shell/UserRequests.h"

#include <QPromise>

#include <memory>

namespace penlet::shell {

UserRequests& UserRequests::instance()
{
    static UserRequests registry;
    return registry;
}

void UserRequests::emitToast(const Toast& toast)
{
    if (m_toastSink)
        m_toastSink->showToast(toast);
}

QFuture<bool> UserRequests::ask(const DialogRequest& request)
{
    // The shared pointer lets the callback, copied into the host, keep the promise alive after ask
    // returns.
    auto promise = std::make_shared<QPromise<bool>>();
    QFuture<bool> future = promise->future();
    promise->start();
    auto answer = [promise](bool value) {
        if (promise->future().isFinished())
            return; // a host that answers twice must not crash the caller
        promise->addResult(value);
        promise->finish();
    };
    if (!m_dialogSink) {
        answer(dismissalAnswer(request));
        return future;
    }
    // Ids count up from 1, one for each dialog passed to a host.
    m_dialogSink->showDialog(m_nextId++, request, answer);
    return future;
}

void emitToast(const Toast& toast)
{
    UserRequests::instance().emitToast(toast);
}

QFuture<bool> confirm(const DialogRequest& request)
{
    DialogRequest question = request;
    // Forcing alert to false makes a dismissal answer false.
    question.alert = false;
    return UserRequests::instance().ask(question);
}

QFuture<bool> alert(const QString& message, const std::optional<QString>& title,
                    const std::optional<QString>& confirmLabel)
{
    DialogRequest notice;
    notice.message = message;
    notice.title = title;
    notice.confirmLabel = confirmLabel;
    notice.alert = true;
    return UserRequests::instance().ask(notice);
}

} // namespace penlet::shell
