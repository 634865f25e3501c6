/*
 * Paints a scrolling list of rows, each a "Block n" label beside a three-part Mine/Both/Theirs
 * control. All geometry is arithmetic on ROW_HEIGHT and the scroll value, so each repaint draws
 * only the rows inside the dirty rectangle. segmentOf maps a decision to a segment index from 0 to
 * 2, and ORDER maps it back. Presses and keys never change the choices themselves: they emit
 * choiceRequested, and the owner confirms by calling setChoice. setChoices and resizeEvent
 * recompute the scroll range.
 */
#include "ui/conflict/BlockChoiceList.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>

#include <algorithm>
#include <optional>

namespace penlet::ui {

namespace {

// Width of the "Block n" label column.
constexpr int LABEL_WIDTH = 70;
// Segments share what the row leaves them, between these widths.
constexpr int SEGMENT_MIN_WIDTH = 44;
constexpr int SEGMENT_MAX_WIDTH = 58;
constexpr int SEGMENT_HEIGHT = 26;
constexpr int PAD_X = 8;
// Indexed by segment; it must stay the inverse of segmentOf.
constexpr sync::Decision ORDER[] = {sync::Decision::Mine, sync::Decision::Both, sync::Decision::Theirs};

int segmentOf(sync::Decision decision)
{
    switch (decision) {
    case sync::Decision::Mine:
        return 0;
    case sync::Decision::Both:
        return 1;
    case sync::Decision::Theirs:
        break;
    }
    // Theirs, and any value the switch doesn't list, lands on segment 2.
    return 2;
}

QString labelOf(int segment)
{
    static const QString labels[] = {QStringLiteral("Mine"), QStringLiteral("Both"), QStringLiteral("Theirs")};
    // Only valid for segments 0 to 2, which every caller passes from its loops or from segmentOf.
    return labels[segment];
}

} // namespace

BlockChoiceList::BlockChoiceList(QWidget* parent) : QAbstractScrollArea(parent)
{
    setFrameShape(QFrame::NoFrame);
    setFocusPolicy(Qt::StrongFocus);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setAccessibleName(QStringLiteral("Blocks"));
    viewport()->setMouseTracking(true);
    // The choices never clip: the merged pane is at least this wide.
    setMinimumWidth(LABEL_WIDTH + 3 * SEGMENT_MIN_WIDTH + 2 * PAD_X);
    viewport()->setAutoFillBackground(false);
}

void BlockChoiceList::setChoices(const QList<sync::Decision>& choices)
{
    m_choices = choices;
    // A new list starts with the first row current and scrolled to the top.
    m_current = 0;
    verticalScrollBar()->setValue(0);
    updateScrollBars();
    updateGeometry();
    viewport()->update();
}

void BlockChoiceList::setChoice(int row, sync::Decision decision)
{
    // Out-of-range rows are ignored silently.
    if (row < 0 || row >= m_choices.size())
        return;
    m_choices[row] = decision;
    viewport()->update();
}

void BlockChoiceList::setColours(const QColor& text, const QColor& border, const QColor& accent,
                                 const QColor& accentLight)
{
    m_text = text;
    m_border = border;
    m_accent = accent;
    m_accentLight = accentLight;
    viewport()->update();
}

void BlockChoiceList::setFonts(const QFont& label, const QFont& button)
{
    m_labelFont = label;
    m_buttonFont = button;
    viewport()->update();
}

QSize BlockChoiceList::sizeHint() const
{
    const int rows = std::min(int(m_choices.size()), VISIBLE_ROWS);
    // Example: 12 choices cap at 5 rows, giving 260 × 170.
    return {LABEL_WIDTH + 3 * SEGMENT_MAX_WIDTH + 2 * PAD_X, rows * ROW_HEIGHT};
}

QRect BlockChoiceList::segmentRect(int row, int segment) const
{
    // Example: a 300 px viewport gives (300 − 16 − 70) / 3 = 71, clamped to 58; a 200 px viewport
    // gives 38, raised to 44.
    const int width =
        std::clamp((viewport()->width() - 2 * PAD_X - LABEL_WIDTH) / 3, SEGMENT_MIN_WIDTH, SEGMENT_MAX_WIDTH);
    // Centres the segment in its row: (34 − 26) / 2 = 4 px from the row top.
    const int y = row * ROW_HEIGHT + (ROW_HEIGHT - SEGMENT_HEIGHT) / 2;
    return {PAD_X + LABEL_WIDTH + segment * width, y, width, SEGMENT_HEIGHT};
}

QRect BlockChoiceList::choiceRect(int row, sync::Decision decision)
{
    ensureVisible(row);
    // Subtracting the scroll value turns content coordinates into viewport coordinates, after
    // ensureVisible may have changed that value.
    return segmentRect(row, segmentOf(decision)).translated(0, -verticalScrollBar()->value());
}

void BlockChoiceList::ensureVisible(int row)
{
    const int top = row * ROW_HEIGHT;
    QScrollBar* bar = verticalScrollBar();
    // Scrolls just enough: a row above the view goes to the top, and a row below it goes to the
    // bottom. Example: a 170 px viewport, row 7 (top 238) and value 0 give 238 + 34 − 170 = 102.
    if (top < bar->value())
        bar->setValue(top);
    else if (top + ROW_HEIGHT > bar->value() + viewport()->height())
        bar->setValue(top + ROW_HEIGHT - viewport()->height());
}

void BlockChoiceList::updateScrollBars()
{
    QScrollBar* bar = verticalScrollBar();
    bar->setSingleStep(ROW_HEIGHT);
    bar->setPageStep(viewport()->height());
    // Example: 12 rows in a 170 px viewport give a range of 0 to 408 − 170 = 238; fewer rows than
    // fit give 0 to 0.
    bar->setRange(0, std::max(0, int(m_choices.size()) * ROW_HEIGHT - viewport()->height()));
}

void BlockChoiceList::resizeEvent(QResizeEvent* event)
{
    QAbstractScrollArea::resizeEvent(event);
    updateScrollBars();
}

void BlockChoiceList::paintEvent(QPaintEvent* event)
{
    QPainter painter(viewport());
    painter.setRenderHint(QPainter::Antialiasing);
    const int top = verticalScrollBar()->value();
    // Example: scrolled 50 with a dirty rect from 0 to 169 draws rows 1 to 6, capped at the last
    // row; an empty list makes last −1 and draws nothing.
    const int first = std::max(0, (top + event->rect().top()) / ROW_HEIGHT);
    const int last = std::min(int(m_choices.size()) - 1, (top + event->rect().bottom()) / ROW_HEIGHT);
    for (int row = first; row <= last; ++row) {
        const int y = row * ROW_HEIGHT - top;
        painter.setFont(m_labelFont);
        painter.setPen(m_text);
        painter.drawText(QRect(PAD_X, y, LABEL_WIDTH, ROW_HEIGHT), Qt::AlignVCenter | Qt::AlignLeft,
                         QStringLiteral("Block %1").arg(row + 1));
        // The three choices as one segmented control.
        const QRect whole = segmentRect(row, 0).united(segmentRect(row, 2)).translated(0, -top);
        QPainterPath outline;
        outline.addRoundedRect(QRectF(whole).adjusted(0.5, 0.5, -0.5, -0.5), 6, 6);
        painter.save();
        // The highlight is clipped to the rounded outline, so a chosen end segment keeps the
        // rounded corners.
        painter.setClipPath(outline);
        const int chosen = segmentOf(m_choices.at(row));
        painter.fillRect(segmentRect(row, chosen).translated(0, -top), m_accentLight);
        painter.restore();
        painter.setPen(QPen(m_border, 1));
        painter.setBrush(Qt::NoBrush);
        painter.drawPath(outline);
        for (int segment = 0; segment < 3; ++segment) {
            const QRect r = segmentRect(row, segment).translated(0, -top);
            if (segment > 0)
                painter.drawLine(r.topLeft() + QPoint(0, 1), r.bottomLeft());
            QFont font = m_buttonFont;
            font.setWeight(segment == chosen ? QFont::DemiBold : QFont::Normal);
            painter.setFont(font);
            painter.setPen(segment == chosen ? m_accent : m_text);
            painter.drawText(r, Qt::AlignCenter, labelOf(segment));
            // Puts the border pen back for the next divider after the text pen.
            painter.setPen(QPen(m_border, 1));
        }
        if (row == m_current && hasFocus()) {
            painter.setPen(QPen(m_accent, 1, Qt::DotLine));
            painter.drawRoundedRect(QRectF(whole).adjusted(-2.5, -2.5, 2.5, 2.5), 7, 7);
        }
    }
}

void BlockChoiceList::mousePressEvent(QMouseEvent* event)
{
    const QPoint at = event->position().toPoint() + QPoint(0, verticalScrollBar()->value());
    const int row = at.y() / ROW_HEIGHT;
    // Presses below the last row are ignored, and presses on the label or between segments neither
    // choose nor move the current row.
    if (row < 0 || row >= m_choices.size())
        return;
    for (int segment = 0; segment < 3; ++segment) {
        if (segmentRect(row, segment).contains(at)) {
            m_current = row;
            Q_EMIT choiceRequested(row, ORDER[segment]);
            return;
        }
    }
}

void BlockChoiceList::mouseMoveEvent(QMouseEvent* event)
{
    const QPoint at = event->position().toPoint() + QPoint(0, verticalScrollBar()->value());
    const int row = at.y() / ROW_HEIGHT;
    bool over = false;
    // Rows past the end show the arrow cursor.
    for (int segment = 0; segment < 3 && row < m_choices.size(); ++segment)
        over = over || segmentRect(row, segment).contains(at);
    viewport()->setCursor(over ? Qt::PointingHandCursor : Qt::ArrowCursor);
}

void BlockChoiceList::keyPressEvent(QKeyEvent* event)
{
    // An empty list passes every key to the base class, which also keeps m_choices.at from running
    // on an empty list.
    if (m_choices.isEmpty())
        return QAbstractScrollArea::keyPressEvent(event);
    const int chosen = segmentOf(m_choices.at(m_current));
    std::optional<int> wanted;
    switch (event->key()) {
    case Qt::Key_Up:
    case Qt::Key_Down:
        // Up/Down only move the focused row, stopping at the ends, and emit nothing.
        m_current = std::clamp(m_current + (event->key() == Qt::Key_Up ? -1 : 1), 0, int(m_choices.size()) - 1);
        ensureVisible(m_current);
        viewport()->update();
        return;
    case Qt::Key_Left:
        // Left/Right step one segment and stop at the ends; e.g. Both (1) with Right asks for
        // Theirs (2).
        wanted = std::max(0, chosen - 1);
        break;
    case Qt::Key_Right:
        wanted = std::min(2, chosen + 1);
        break;
    case Qt::Key_M:
        wanted = 0;
        break;
    case Qt::Key_B:
        wanted = 1;
        break;
    case Qt::Key_T:
        wanted = 2;
        break;
    default:
        return QAbstractScrollArea::keyPressEvent(event);
    }
    // Asks only for a real change, so Left on Mine or pressing the letter already chosen emits
    // nothing.
    if (*wanted != chosen)
        Q_EMIT choiceRequested(m_current, ORDER[*wanted]);
}

} // namespace penlet::ui
