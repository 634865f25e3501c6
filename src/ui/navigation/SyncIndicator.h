#pragma once

#include <QAbstractButton>

class QVariantAnimation;

namespace penlet::shell {
class AppStore;
}

namespace penlet::ui {

// The sync state in the navigation pane's footer: a 10-unit dot in the state's colour and the
// label; the dot pulses while syncing or in conflict. Pressing it asks for a sync, or in
// conflict for the newest entry in conflict (the owner decides what either means).
class SyncIndicator : public QAbstractButton
{
    Q_OBJECT

public:
    explicit SyncIndicator(const shell::AppStore& store, QWidget* parent = nullptr);

    // "idle", "syncing", "offline", "error" or "conflict".
    const QString& state() const { return m_state; }
    qreal dotOpacity() const { return m_opacity; }
    QSize sizeHint() const override;

Q_SIGNALS:
    void syncRequested();
    void conflictRequested();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void follow();

    const shell::AppStore& m_store;
    QString m_state;
    QVariantAnimation* m_pulse;
    qreal m_opacity = 1.0;
};

} // namespace penlet::ui
