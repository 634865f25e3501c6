/*
 * Wraps event delivery in a try/catch once a crash handler is registered, turning an escaping
 * exception into a log line and a handler call. The handler lives in a function-local static, so
 * setCrashHandler can be called whether or not an instance exists yet.
 */
#include "ui/frame/GuardedApplication.h"

#include <QDebug>

#include <exception>

namespace penlet::ui {
namespace {

GuardedApplication::CrashHandler& crashHandler()
{
    static GuardedApplication::CrashHandler handler;
    return handler;
}

} // namespace

GuardedApplication::GuardedApplication(int& argc, char** argv)
    : QApplication(argc, argv)
{
}

void GuardedApplication::setCrashHandler(CrashHandler handler)
{
    crashHandler() = std::move(handler);
}

QString GuardedApplication::describeLocation(const QObject* receiver)
{
    QStringList parts;
    // The walk stops at 12 objects, which keeps the log line bounded for deep widget trees.
    for (const QObject* o = receiver; o && parts.size() < 12; o = o->parent()) {
        QString part = QString::fromLatin1(o->metaObject()->className());
        if (!o->objectName().isEmpty())
            part += u'#' + o->objectName();
        parts.append(part);
    }
    return parts.join(QStringLiteral(" < "));
}

bool GuardedApplication::notify(QObject* receiver, QEvent* event)
{
    // With no handler, delivery is not wrapped, so exceptions propagate as Qt would let them.
    if (!crashHandler())
        return QApplication::notify(receiver, event);
    // catch (...) leaves message empty, and the log then prints the placeholder text.
    QString message; // stays empty for something that is not a std::exception
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception& e) {
        message = QString::fromUtf8(e.what());
    } catch (...) {
    }
    qCritical().noquote() << "[penlet] render crash:"
                          << (message.isEmpty() ? QStringLiteral("(not an exception object)") : message)
                          << "at" << describeLocation(receiver);
    // Copied: the handler may replace itself.
    const CrashHandler handler = crashHandler();
    handler(message);
    // Reports the event as handled, because delivery was cut short by the exception.
    return true;
}

} // namespace penlet::ui
