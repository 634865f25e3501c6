#include "ui/theme/PortalColorScheme.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusVariant>

namespace penlet::ui {
namespace {

// Long enough for a running portal, short enough not to hold up the first frame when the bus
// has to start one; a slower answer is still taken when it arrives.
constexpr int kFirstReadTimeoutMs = 400;

// Read() (the older method) wraps the value in one more variant than ReadOne() does.
QVariant unwrap(QVariant value)
{
    while (value.userType() == qMetaTypeId<QDBusVariant>())
        value = value.value<QDBusVariant>().variant();
    return value;
}

QDBusMessage readCall(const QString& method)
{
    QDBusMessage call = QDBusMessage::createMethodCall(PortalColorScheme::kService, PortalColorScheme::kPath,
                                                       PortalColorScheme::kInterface, method);
    call << PortalColorScheme::kNamespace << PortalColorScheme::kKey;
    return call;
}

} // namespace

PortalColorScheme::PortalColorScheme(QObject* parent) : QObject(parent)
{
    // No session bus (a console, a test): nothing to ask, and no bus is ever started for us.
    if (qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS"))
        return;
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return;
    // Subscribed by the well-known name, so a portal that starts later is heard as well.
    bus.connect(kService, kPath, kInterface, QStringLiteral("SettingChanged"), this,
                SLOT(onSettingChanged(QString,QString,QDBusVariant)));
    readNow();
}

std::optional<bool> PortalColorScheme::prefersDark() const
{
    switch (m_scheme) {
    case Scheme::PreferDark:
        return true;
    case Scheme::PreferLight:
        return false;
    default:
        return std::nullopt;
    }
}

void PortalColorScheme::readNow()
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    QDBusMessage reply = bus.call(readCall(QStringLiteral("ReadOne")), QDBus::Block, kFirstReadTimeoutMs);
    if (reply.type() == QDBusMessage::ErrorMessage
        && reply.errorName() == QLatin1String("org.freedesktop.DBus.Error.UnknownMethod"))
        reply = bus.call(readCall(QStringLiteral("Read")), QDBus::Block, kFirstReadTimeoutMs);
    if (reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty()) {
        adopt(reply.arguments().constFirst());
        return;
    }
    if (reply.errorName() != QLatin1String("org.freedesktop.DBus.Error.NoReply"))
        return; // no portal, or it does not know the key: the palette decides
    // The portal is still starting: take its answer when it comes.
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(readCall(QStringLiteral("Read"))), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* call) {
        call->deleteLater();
        const QDBusMessage late = call->reply();
        if (late.type() == QDBusMessage::ReplyMessage && !late.arguments().isEmpty() && m_scheme == Scheme::Unknown)
            adopt(late.arguments().constFirst());
    });
}

void PortalColorScheme::onSettingChanged(const QString& ns, const QString& key, const QDBusVariant& value)
{
    if (ns == kNamespace && key == kKey)
        adopt(value.variant());
}

void PortalColorScheme::adopt(const QVariant& value)
{
    bool ok = false;
    const uint raw = unwrap(value).toUInt(&ok);
    const Scheme scheme = ok && raw <= 2 ? Scheme(raw) : Scheme::NoPreference;
    if (scheme == m_scheme)
        return;
    m_scheme = scheme;
    Q_EMIT changed();
}

} // namespace penlet::ui
