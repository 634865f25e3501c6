/*
 * Paints one side of a conflict's hunks as a flat list of lines in a scroll area, drawing only the
 * rows inside the damaged rectangle. setHunks flattens the hunk list into Line records and records
 * the length of the longest line. updateScrollBars turns the line count and that length into
 * scroll ranges, and paintEvent maps the scroll offsets back to row indexes. The ranges are
 * recomputed on resize and on font change, because both depend on the viewport and the font
 * metrics.
 */
#include "ui/conflict/HunkPaneView.h"

#include <QEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>

#include <algorithm>

namespace penlet::ui {

namespace {

constexpr int PAD_X = 12;
constexpr int PAD_Y = 8;
constexpr int BAR_WIDTH = 3;
constexpr double TINT_ALPHA = 0.12;

} // namespace

HunkPaneView::HunkPaneView(Side side, QWidget* parent) : QAbstractScrollArea(parent), m_side(side)
{
    setFrameShape(QFrame::NoFrame);
    setFocusPolicy(Qt::StrongFocus);
    viewport()->setAutoFillBackground(false);
}

void HunkPaneView::setHunks(const sync::HunkList& list)
{
    m_lines.clear();
    m_longest = 0;
    for (const sync::Hunk& hunk : list.hunks) {
        const bool conflict = hunk.kind == sync::Hunk::Kind::Conflict;
        // A hunk that is not a conflict shows its shared lines in both panes. A conflict hunk
        // shows only this pane's side.
        const QStringList& lines = !conflict ? hunk.lines : m_side == Side::Mine ? hunk.mine : hunk.theirs;
        if (conflict && lines.isEmpty()) {
            // A side with no lines in a conflict still gets one tinted row, so the block stays
            // visible. The placeholder does not count toward the width.
            m_lines.append({QStringLiteral("(empty)"), true, true});
            continue;
        }
        for (const QString& line : lines) {
            // An empty line still takes its row (drawn as a space).
            m_lines.append({line.isEmpty() ? QStringLiteral(" ") : line, conflict, false});
            m_longest = std::max(m_longest, line.size());
        }
    }
    // New content starts at the top left.
    verticalScrollBar()->setValue(0);
    horizontalScrollBar()->setValue(0);
    updateScrollBars();
    viewport()->update();
}

void HunkPaneView::setColours(const QColor& text, const QColor& muted, const QColor& tint)
{
    m_text = text;
    m_muted = muted;
    m_tint = tint;
    viewport()->update();
}

QStringList HunkPaneView::shownLines() const
{
    QStringList out;
    for (const Line& line : m_lines)
        out.append(line.placeholder ? line.text : line.conflict ? QStringLiteral("! ") + line.text : line.text);
    return out;
}

int HunkPaneView::lineHeight() const
{
    return fontMetrics().lineSpacing();
}

void HunkPaneView::updateScrollBars()
{
    const int lh = lineHeight();
    // For example, 40 lines at a 16 px line spacing give 40*16 + 2*8 = 656 px; in a 400 px
    // viewport the vertical bar ranges from 0 to 256.
    const int contentHeight = int(m_lines.size()) * lh + 2 * PAD_Y;
    verticalScrollBar()->setPageStep(viewport()->height());
    verticalScrollBar()->setSingleStep(lh);
    verticalScrollBar()->setRange(0, std::max(0, contentHeight - viewport()->height()));
    // Monospace: the widest line is the one with the most characters.
    const int contentWidth = int(m_longest) * fontMetrics().horizontalAdvance(QLatin1Char('M')) + 2 * PAD_X;
    horizontalScrollBar()->setPageStep(viewport()->width());
    horizontalScrollBar()->setRange(0, std::max(0, contentWidth - viewport()->width()));
}

void HunkPaneView::resizeEvent(QResizeEvent* event)
{
    QAbstractScrollArea::resizeEvent(event);
    updateScrollBars();
}

void HunkPaneView::changeEvent(QEvent* event)
{
    QAbstractScrollArea::changeEvent(event);
    if (event->type() == QEvent::FontChange)
        updateScrollBars();
}

void HunkPaneView::paintEvent(QPaintEvent* event)
{
    QPainter painter(viewport());
    const int lh = lineHeight();
    const int top = verticalScrollBar()->value();
    const int left = horizontalScrollBar()->value();
    const QRect area = event->rect();
    // Rows come from the scroll offset and the damaged rectangle. With top 100, area.top 0, PAD_Y
    // 8 and lh 16, the first row is (100-8)/16 = 5. last is clamped to the end of the list, so an
    // empty list draws nothing.
    const int first = std::max(0, (top + area.top() - PAD_Y) / lh);
    const int last = std::min(int(m_lines.size()) - 1, (top + area.bottom() - PAD_Y) / lh);
    QColor band = m_tint;
    band.setAlphaF(TINT_ALPHA);
    QFont italic = font();
    italic.setItalic(true);
    const int ascent = fontMetrics().ascent();
    for (int i = first; i <= last; ++i) {
        const Line& line = m_lines.at(i);
        const int y = PAD_Y + i * lh - top;
        if (line.conflict) {
            // Conflict rows get a faint full-width band in the side's tint and a solid bar at the
            // left edge. These stay fixed horizontally while the text scrolls with `left`.
            painter.fillRect(QRect(0, y, viewport()->width(), lh), band);
            painter.fillRect(QRect(0, y, BAR_WIDTH, lh), m_tint);
        }
        // Placeholders are drawn in italic and in the muted colour.
        painter.setFont(line.placeholder ? italic : font());
        painter.setPen(line.placeholder ? m_muted : m_text);
        painter.drawText(PAD_X - left, y + ascent, line.text);
    }
}

} // namespace penlet::ui
