#pragma once

#include <QFuture>
#include <QString>

#include <functional>
#include <optional>

namespace penlet::shell {

// A short notification. Any type other than "error" and "success" is shown as information.
struct Toast
{
    QString type = QStringLiteral("info");
    QString message;
    int durationMs = 5000;
    // A new toast replaces every shown toast with the same non-empty key.
    QString dedupeKey;
};

struct DialogRequest
{
    std::optional<QString> title;
    QString message;
    std::optional<QString> confirmLabel;
    std::optional<QString> cancelLabel;
    bool destructive = false;
    bool alert = false;
};

// The answer a dialog gets when it is dismissed rather than answered: false for a confirmation,
// true for an alert.
inline bool dismissalAnswer(const DialogRequest& request) { return request.alert; }

// Served by the widget layer's toast host.
class ToastSink
{
public:
    virtual ~ToastSink() = default;
    virtual void showToast(const Toast& toast) = 0;
};

// Served by the widget layer's dialog host. `answer` must be called exactly once.
class DialogSink
{
public:
    virtual ~DialogSink() = default;
    virtual void showDialog(quint64 id, const DialogRequest& request, std::function<void(bool)> answer) = 0;
};

// The registry between callers and the hosts: callers never wait for a host to exist. Lives on the
// interface's thread.
class UserRequests
{
public:
    static UserRequests& instance();

    void setToastSink(ToastSink* sink) { m_toastSink = sink; }
    void setDialogSink(DialogSink* sink) { m_dialogSink = sink; }
    ToastSink* toastSink() const { return m_toastSink; }
    DialogSink* dialogSink() const { return m_dialogSink; }

    void emitToast(const Toast& toast);
    // Answered at once with the dismissal answer when no host is installed.
    QFuture<bool> ask(const DialogRequest& request);

private:
    ToastSink* m_toastSink = nullptr;
    DialogSink* m_dialogSink = nullptr;
    quint64 m_nextId = 1;
};

// Callable from anywhere on the interface's thread.
void emitToast(const Toast& toast);
QFuture<bool> confirm(const DialogRequest& request);
QFuture<bool> alert(const QString& message, const std::optional<QString>& title = std::nullopt,
                    const std::optional<QString>& confirmLabel = std::nullopt);

} // namespace penlet::shell
