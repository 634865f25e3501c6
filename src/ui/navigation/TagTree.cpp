/*
 * Draws a flattened tag tree as one widget. setNodes and setExpanded keep copies of their input
 * and rebuild m_rows by a depth-first walk that goes into a node's children only when its full
 * path is in the expanded set. Each row points into m_nodes, so the rows are rebuilt whenever
 * m_nodes changes. Painting, hit tests and the rectangle queries all place row i at y = i ×
 * ROW_HEIGHT. Clicks only emit signals: toggling, selecting and the menu are left to listeners,
 * which send the new state back through the setters.
 */
#include "ui/navigation/TagTree.h"

#include "ui/theme/Icons.h"
#include "ui/theme/ThemeService.h"

#include <QMouseEvent>
#include <QPainter>

namespace penlet::ui {

namespace {

// Pre-order: a parent comes before its children. Example: "a" expanded with child "a/b" gives rows
// ("a", 0), ("a/b", 1). Under a collapsed node nothing is listed, even descendants whose own paths
// are in the set.
void appendRows(const QList<store::TagNode>& nodes, int depth, const QSet<QString>& expanded, auto& rows)
{
    for (const store::TagNode& node : nodes) {
        // The pointer refers to an element of the list passed in, here m_nodes, so it holds only
        // until m_nodes is replaced.
        rows.append({&node, depth});
        if (!node.children.isEmpty() && expanded.contains(node.fullPath))
            appendRows(node.children, depth + 1, expanded, rows);
    }
}

} // namespace

TagTree::TagTree(QWidget* parent) : QWidget(parent)
{
    setAccessibleName(QStringLiteral("Tags"));
    setMouseTracking(true);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    if (ThemeService* theme = ThemeService::current())
        connect(theme, &ThemeService::themeChanged, this, qOverload<>(&QWidget::update));
}

void TagTree::setNodes(const QList<store::TagNode>& nodes)
{
    // Equal input is ignored, so no rebuild happens and the hover is kept.
    if (nodes == m_nodes)
        return;
    m_nodes = nodes;
    layoutRows();
}

void TagTree::setExpanded(const QSet<QString>& paths)
{
    if (paths == m_expanded)
        return;
    m_expanded = paths;
    layoutRows();
}

void TagTree::setSelectedTag(const QString& path)
{
    if (path == m_selected)
        return;
    m_selected = path;
    update();
}

void TagTree::layoutRows()
{
    m_rows.clear();
    appendRows(m_nodes, 0, m_expanded, m_rows);
    // Row indexes may have shifted, so the hover is cleared; updateGeometry is needed because
    // sizeHint depends on the row count.
    m_hovered = -1;
    updateGeometry();
    update();
}

QStringList TagTree::visiblePaths() const
{
    QStringList paths;
    paths.reserve(m_rows.size());
    for (const Row& row : m_rows)
        paths.append(row.node->fullPath);
    return paths;
}

int TagTree::indexOf(const QString& path) const
{
    for (int i = 0; i < m_rows.size(); ++i)
        if (m_rows.at(i).node->fullPath == path)
            return i;
    return -1;
}

QRect TagTree::rowRect(const QString& path) const
{
    const int i = indexOf(path);
    // Hidden rows, such as those under a collapsed parent, give an empty rectangle.
    return i < 0 ? QRect() : QRect(0, i * ROW_HEIGHT, width(), ROW_HEIGHT);
}

QRect TagTree::chevronRect(const QString& path) const
{
    const int i = indexOf(path);
    if (i < 0 || m_rows.at(i).node->children.isEmpty())
        return {};
    // Example: a depth-1 row at index 2 gives x = 16 + 16 = 32 and y = 60 + (30 - 16) / 2 = 67, 16
    // square.
    return QRect(chevronLeft(m_rows.at(i).depth), i * ROW_HEIGHT + (ROW_HEIGHT - CHEVRON) / 2, CHEVRON,
                 CHEVRON);
}

int TagTree::rowAt(int y) const
{
    const int i = y / ROW_HEIGHT;
    // The y >= 0 test matters because integer division truncates: y = -10 gives 0, not -1.
    return y >= 0 && i < m_rows.size() ? i : -1;
}

QSize TagTree::sizeHint() const
{
    // Height covers every row; with a fixed vertical policy and an equal minimum, the widget takes
    // its full height and leaves scrolling to its container.
    return QSize(120, int(m_rows.size()) * ROW_HEIGHT);
}

void TagTree::paintEvent(QPaintEvent* event)
{
    const UiColors c = ThemeService::currentColors();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QFont font = ThemeService::currentUiFont(13, 500);
    painter.setFont(font);
    const qreal dpr = devicePixelRatioF();
    // Both chevron glyphs are made once per paint, at the screen's pixel ratio.
    const QPixmap closed = featherPixmap(QStringLiteral("chevron-right"), c.textMuted, CHEVRON - 2, dpr);
    const QPixmap open = featherPixmap(QStringLiteral("chevron-down"), c.textMuted, CHEVRON - 2, dpr);
    // Only rows inside the dirty rectangle are painted: a rectangle from y 95 to 200 paints rows 3
    // to 6.
    const int first = std::max(0, event->rect().top() / ROW_HEIGHT);
    // With no rows, last is -1 and the loop does not run.
    const int last = std::min<int>(int(m_rows.size()) - 1, event->rect().bottom() / ROW_HEIGHT);
    for (int i = first; i <= last; ++i) {
        const Row& row = m_rows.at(i);
        const QRect rect(0, i * ROW_HEIGHT, width(), ROW_HEIGHT);
        const bool selected = row.node->fullPath == m_selected;
        if (selected || i == m_hovered) {
            painter.setPen(Qt::NoPen);
            // Selection fills with accentLight; hover fills with the border colour at 45% opacity.
            QColor fill = selected ? c.accentLight : c.border;
            if (!selected)
                fill.setAlphaF(0.45);
            painter.setBrush(fill);
            painter.drawRoundedRect(QRectF(rect).adjusted(4, 1, -4, -1), 6, 6);
        }
        const int chevronX = chevronLeft(row.depth);
        if (!row.node->children.isEmpty()) {
            const QPixmap& glyph = m_expanded.contains(row.node->fullPath) ? open : closed;
            painter.drawPixmap(QPointF(chevronX + 1, rect.top() + (ROW_HEIGHT - CHEVRON) / 2 + 1), glyph);
        }
        // Names start after the chevron column even on leaves, so sibling names line up; they are
        // elided 8 units before the right edge.
        const int textX = chevronX + CHEVRON + 6;
        painter.setPen(selected ? c.accent : c.textSecondary);
        const QRect textRect(textX, rect.top(), width() - textX - 8, ROW_HEIGHT);
        painter.drawText(textRect, Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine,
                         painter.fontMetrics().elidedText(row.node->name, Qt::ElideRight, textRect.width()));
    }
}

void TagTree::mousePressEvent(QMouseEvent* event)
{
    const int i = rowAt(event->position().toPoint().y());
    if (i < 0)
        return;
    const store::TagNode& node = *m_rows.at(i).node;
    const QString path = node.fullPath;
    // A right-click opens the menu for that row without selecting it.
    if (event->button() == Qt::RightButton) {
        Q_EMIT contextMenuRequested(event->globalPosition().toPoint(), path);
        return;
    }
    if (event->button() != Qt::LeftButton)
        return;
    const int x = event->position().toPoint().x();
    const int chevronX = chevronLeft(m_rows.at(i).depth);
    // A left click toggles only within the chevron's horizontal span on a node with children;
    // anywhere else on the row it selects.
    if (!node.children.isEmpty() && x >= chevronX && x < chevronX + CHEVRON)
        Q_EMIT toggleRequested(path);
    else
        Q_EMIT tagSelected(path);
}

void TagTree::mouseMoveEvent(QMouseEvent* event)
{
    const int i = rowAt(event->position().toPoint().y());
    // Repaints only when the hovered row changes, not on every move.
    if (i != m_hovered) {
        m_hovered = i;
        update();
    }
}

void TagTree::leaveEvent(QEvent*)
{
    m_hovered = -1;
    update();
}

} // namespace penlet::ui
