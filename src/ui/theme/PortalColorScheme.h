#pragma once

#include <QDBusVariant>
#include <QObject>

#include <optional>

namespace penlet::ui {

// The desktop's light/dark choice as the XDG desktop portal publishes it (Settings interface,
// "org.freedesktop.appearance" / "color-scheme"), followed live through its SettingChanged
// signal. Desktops whose palette does not follow their dark setting (GNOME with Qt 6.4) still
// answer here. Without a session bus or a portal, or when the desktop states no preference,
// prefersDark() is empty and the caller falls back to the palette.
class PortalColorScheme : public QObject
{
    Q_OBJECT

public:
    // The portal's values: 0 no preference, 1 prefer dark, 2 prefer light.
    enum class Scheme { Unknown = -1, NoPreference = 0, PreferDark = 1, PreferLight = 2 };

    explicit PortalColorScheme(QObject* parent = nullptr);

    Scheme scheme() const { return m_scheme; }
    std::optional<bool> prefersDark() const;

    static inline const QString kService = QStringLiteral("org.freedesktop.portal.Desktop");
    static inline const QString kPath = QStringLiteral("/org/freedesktop/portal/desktop");
    static inline const QString kInterface = QStringLiteral("org.freedesktop.portal.Settings");
    static inline const QString kNamespace = QStringLiteral("org.freedesktop.appearance");
    static inline const QString kKey = QStringLiteral("color-scheme");

Q_SIGNALS:
    void changed();

private Q_SLOTS:
    void onSettingChanged(const QString& ns, const QString& key, const QDBusVariant& value);

private:
    void readNow();
    void adopt(const QVariant& value);

    Scheme m_scheme = Scheme::Unknown;
};

} // namespace penlet::ui
