/*
 * Keeps the widths and collapsed states of the navigation and list panes and saves them to
 * preference storage after a quiet delay. Every change goes through update, which ignores repeats
 * and restarts the save timer, so a drag that sets many widths writes once, SAVE_DELAY_MS after
 * the last. loadPersistedWidths reads the stored record back through the same path.
 */
#include "core/shell/PaneLayoutStore.h"

#include "core/common/PreferenceStorage.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>

namespace penlet::shell {

PaneLayoutStore::PaneLayoutStore(PreferenceStorage& storage, QObject* parent)
    : QObject(parent)
    , m_storage(storage)
{
    m_saveTimer.setSingleShot(true);
    m_saveTimer.setInterval(SAVE_DELAY_MS);
    connect(&m_saveTimer, &QTimer::timeout, this, &PaneLayoutStore::save);
}

void PaneLayoutStore::setLeftPaneWidth(int width)
{
    // A width below the threshold collapses the pane instead. The kept width stays the last
    // accepted one, so expanding restores it.
    if (width < LEFT_COLLAPSE_THRESHOLD) {
        collapseLeft();
        return;
    }
    update(std::clamp(width, LEFT_MIN, LEFT_MAX), m_middle, m_leftCollapsed, m_middleCollapsed);
}

void PaneLayoutStore::setMiddlePaneWidth(int width)
{
    // The list pane only collapses when the navigation pane already is; otherwise the width is
    // clamped.
    if (m_leftCollapsed && width < MIDDLE_COLLAPSE_THRESHOLD) {
        collapseMiddle();
        return;
    }
    update(m_left, std::clamp(width, MIDDLE_MIN, MIDDLE_MAX), m_leftCollapsed, m_middleCollapsed);
}

void PaneLayoutStore::collapseLeft()
{
    update(m_left, m_middle, true, m_middleCollapsed);
}

void PaneLayoutStore::collapseMiddle()
{
    if (m_leftCollapsed && !m_middleCollapsed)
        update(m_left, m_middle, m_leftCollapsed, true);
}

void PaneLayoutStore::expandLeft()
{
    update(m_left, m_middle, false, m_middleCollapsed);
}

void PaneLayoutStore::expandMiddle()
{
    update(m_left, m_middle, m_leftCollapsed, false);
}

void PaneLayoutStore::loadPersistedWidths()
{
    QString text;
    try {
        text = m_storage.getItem(STORAGE_KEY);
    } catch (const std::exception&) {
        return;
    }
    // A failing read or a null value means there is no record, and the current values stay.
    if (text.isNull())
        return;
    const QJsonDocument doc = QJsonDocument::fromJson(text.toUtf8());
    if (!doc.isObject())
        return;
    const QJsonObject record = doc.object();
    int left = m_left;
    int middle = m_middle;
    bool leftCollapsed = m_leftCollapsed;
    bool middleCollapsed = m_middleCollapsed;
    // Each field is taken only when it is present with the right type. Widths are clamped, so a
    // stored left width above LEFT_MAX loads as LEFT_MAX.
    if (record.value(QLatin1String("left")).isDouble())
        left = std::clamp(record.value(QLatin1String("left")).toInt(), LEFT_MIN, LEFT_MAX);
    if (record.value(QLatin1String("middle")).isDouble())
        middle = std::clamp(record.value(QLatin1String("middle")).toInt(), MIDDLE_MIN, MIDDLE_MAX);
    const QJsonValue storedLeft = record.value(QLatin1String("leftCollapsed"));
    if (storedLeft.isBool())
        leftCollapsed = storedLeft.toBool();
    // A collapsed list pane is only valid behind a collapsed navigation pane.
    const QJsonValue storedMiddle = record.value(QLatin1String("middleCollapsed"));
    if (storedMiddle.isBool())
        middleCollapsed = storedMiddle.toBool() && storedLeft.isBool() && storedLeft.toBool();
    // Going through update means that a loaded record which differs from the current values is
    // saved again once the timer fires.
    update(left, middle, leftCollapsed, middleCollapsed);
}

void PaneLayoutStore::flushSave()
{
    // Writes a pending save at once; with nothing pending it does nothing.
    if (m_saveTimer.isActive()) {
        m_saveTimer.stop();
        save();
    }
}

void PaneLayoutStore::update(int left, int middle, bool leftCollapsed, bool middleCollapsed)
{
    if (left == m_left && middle == m_middle && leftCollapsed == m_leftCollapsed
        && middleCollapsed == m_middleCollapsed)
        return;
    m_left = left;
    m_middle = middle;
    m_leftCollapsed = leftCollapsed;
    m_middleCollapsed = middleCollapsed;
    m_saveTimer.start(); // restarts a pending save
    Q_EMIT changed();
}

void PaneLayoutStore::save()
{
    const QJsonObject record{{QStringLiteral("left"), m_left},
                             {QStringLiteral("middle"), m_middle},
                             {QStringLiteral("leftCollapsed"), m_leftCollapsed},
                             {QStringLiteral("middleCollapsed"), m_middleCollapsed}};
    try {
        m_storage.setItem(STORAGE_KEY, QString::fromUtf8(QJsonDocument(record).toJson(QJsonDocument::Compact)));
    } catch (const std::exception&) {
        // Pane widths are a convenience; the layout on screen is already right.
    }
}

} // namespace penlet::shell
