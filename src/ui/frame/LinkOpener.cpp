/*
 * Sends every outgoing link through one gate. Only http and https links with a host pass, and mail
 * composing builds its own mailto URL. A handler held in a function-local static can replace
 * QDesktopServices for both paths.
 */
#include "ui/frame/LinkOpener.h"

#include <QDebug>
#include <QDesktopServices>

namespace penlet::ui {
namespace {
std::function<bool(const QUrl&)>& handler()
{
    static std::function<bool(const QUrl&)> h;
    return h;
}
} // namespace

bool LinkOpener::isAllowed(const QUrl& url)
{
    const QString scheme = url.scheme().toLower();
    return url.isValid() && !url.host().isEmpty()
           && (scheme == QLatin1String("https") || scheme == QLatin1String("http"));
}

bool LinkOpener::open(const QUrl& url)
{
    if (!isAllowed(url)) {
        qWarning() << "[penlet] refused to open a link with scheme" << url.scheme();
        return false;
    }
    // A test handler replaces the desktop call and decides the returned result.
    if (handler())
        return handler()(url);
    return QDesktopServices::openUrl(url);
}

bool LinkOpener::composeMail(const QString& address)
{
    QUrl url;
    url.setScheme(QStringLiteral("mailto"));
    // The address becomes the mailto path. An empty address is refused even though the URL would
    // be valid.
    url.setPath(address);
    if (!url.isValid() || address.isEmpty())
        return false;
    if (handler())
        return handler()(url);
    return QDesktopServices::openUrl(url);
}

void LinkOpener::setHandlerForTests(std::function<bool(const QUrl&)> h)
{
    handler() = std::move(h);
}

} // namespace penlet::ui
