#pragma once

#include <QObject>
#include <QStringList>

class QLocalServer;

namespace penlet::host {

// One running copy per user and data folder. The first copy listens on a local socket named from
// the identifier; a later copy hands it "cwd|arg|…" tagged 1542 and ends. The running copy
// ignores the contents and brings its window to the front. On Wayland a window may only raise
// itself with an activation token from the compositor: the later copy passes on the one it was
// started with (XDG_ACTIVATION_TOKEN).
class SingleInstance : public QObject
{
    Q_OBJECT

public:
    static constexpr int kMessageTag = 1542;

    explicit SingleInstance(const QString& dataDir, QObject* parent = nullptr);
    ~SingleInstance() override;

    // "com.penlet.desktop-sim-" and a digest of the user and the data folder, so two users or two
    // profiles never meet, and the name stays short enough for a socket path.
    static QString serverName(const QString& dataDir);
    static QString handOverMessage(const QString& workingDir, const QStringList& arguments);

    enum class Outcome { Primary, HandedOver };
    // Hands `message` (and the activation token, when there is one) to a running copy if there is
    // one, else starts listening.
    Outcome start(const QString& message, const QString& activationToken = {});

Q_SIGNALS:
    // A later copy started; carries its message and its activation token (empty when none).
    void activationRequested(const QString& message, const QString& activationToken);

private:
    bool handOver(const QByteArray& payload);
    void acceptConnection();

    QString m_name;
    QLocalServer* m_server = nullptr;
};

} // namespace penlet::host
