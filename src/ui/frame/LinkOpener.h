#pragma once

#include <QUrl>

#include <functional>

namespace penlet::ui {

// Every link the interface opens goes through here: http and https go to the default browser,
// every other scheme (mailto, tel, file, javascript, …) is refused.
class LinkOpener
{
public:
    static bool isAllowed(const QUrl& url);
    // Answers whether the link was handed on.
    static bool open(const QUrl& url);
    // A new e-mail to one of the application's own addresses (never to an address taken from
    // content, which is why mailto links stay refused). Answers whether it was handed on.
    static bool composeMail(const QString& address);
    // Tests replace the browser; pass an empty function to restore it.
    static void setHandlerForTests(std::function<bool(const QUrl&)> handler);
};

} // namespace penlet::ui
