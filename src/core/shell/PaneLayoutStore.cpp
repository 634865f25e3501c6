#include "core/shell/PaneLayoutStore.h"

#include "core/shell/PreferenceStorage.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <cmath>

namespace penlet::shell {

namespace {

int clampWidth(double width, int low, int high)
{
    return static_cast<int>(std::lround(std::clamp(width, double(low), double(high))));
}

} // namespace

PaneLayoutStore::PaneLayoutStore(PreferenceStorage& storage, QObject* parent)
    : QObject(parent)
    , m_storage(storage)
{
    m_saveTimer.setSingleShot(true);
    m_saveTimer.setInterval(PANE_SAVE_DELAY_MS);
    connect(&m_saveTimer, &QTimer::timeout, this, &PaneLayoutStore::save);
}

void PaneLayoutStore::setLeftPaneWidth(double width)
{
    if (std::isnan(width))
        return;
    if (width < LEFT_COLLAPSE_THRESHOLD) {
        if (!m_leftCollapsed)
            update(m_left, m_middle, true, m_middleCollapsed);
        return;
    }
    update(clampWidth(width, LEFT_MIN, LEFT_MAX), m_middle, m_leftCollapsed, m_middleCollapsed);
}

void PaneLayoutStore::setMiddlePaneWidth(double width)
{
    if (std::isnan(width))
        return;
    if (m_leftCollapsed && width < MIDDLE_COLLAPSE_THRESHOLD) {
        if (!m_middleCollapsed)
            update(m_left, m_middle, m_leftCollapsed, true);
        return;
    }
    update(m_left, clampWidth(width, MIDDLE_MIN, MIDDLE_MAX), m_leftCollapsed, m_middleCollapsed);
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
    const QString stored = m_storage.getItem(PANE_WIDTHS_KEY);
    if (stored.isNull())
        return;
    const QJsonDocument doc = QJsonDocument::fromJson(stored.toUtf8());
    if (!doc.isObject())
        return;
    const QJsonObject o = doc.object();
    int left = m_left;
    int middle = m_middle;
    bool leftCollapsed = m_leftCollapsed;
    bool middleCollapsed = m_middleCollapsed;
    if (o.value(QStringLiteral("left")).isDouble())
        left = clampWidth(o.value(QStringLiteral("left")).toDouble(), LEFT_MIN, LEFT_MAX);
    if (o.value(QStringLiteral("middle")).isDouble())
        middle = clampWidth(o.value(QStringLiteral("middle")).toDouble(), MIDDLE_MIN, MIDDLE_MAX);
    const QJsonValue storedLeft = o.value(QStringLiteral("leftCollapsed"));
    if (storedLeft.isBool())
        leftCollapsed = storedLeft.toBool();
    if (o.value(QStringLiteral("middleCollapsed")).isBool())
        middleCollapsed = o.value(QStringLiteral("middleCollapsed")).toBool() && storedLeft.isBool() && storedLeft.toBool();
    // Loading restores what was saved; it is not a change to save again.
    if (left != m_left || middle != m_middle || leftCollapsed != m_leftCollapsed || middleCollapsed != m_middleCollapsed) {
        m_left = left;
        m_middle = middle;
        m_leftCollapsed = leftCollapsed;
        m_middleCollapsed = middleCollapsed;
        Q_EMIT changed();
    }
}

void PaneLayoutStore::update(int left, int middle, bool leftCollapsed, bool middleCollapsed)
{
    if (left == m_left && middle == m_middle && leftCollapsed == m_leftCollapsed && middleCollapsed == m_middleCollapsed)
        return;
    m_left = left;
    m_middle = middle;
    m_leftCollapsed = leftCollapsed;
    m_middleCollapsed = middleCollapsed;
    Q_EMIT changed();
    m_saveTimer.start();
}

void PaneLayoutStore::save()
{
    const QJsonObject o{{QStringLiteral("left"), m_left},
                        {QStringLiteral("middle"), m_middle},
                        {QStringLiteral("leftCollapsed"), m_leftCollapsed},
                        {QStringLiteral("middleCollapsed"), m_middleCollapsed}};
    m_storage.setItem(PANE_WIDTHS_KEY, QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Compact)));
    Q_EMIT saved();
}

} // namespace penlet::shell
