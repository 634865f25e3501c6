/*
 * Draws 1-based block numbers in a column sized to the view's left margin, with the caret's line
 * brighter than the rest. The constructor wires the view's signals: a change in block count may
 * resize the column and the view's margin, updateRequest either scrolls the gutter's pixels or
 * repaints the matching strip, and caret moves repaint only when the caret changes lines. Both
 * painting and lineAt take block geometry from the view's shownBlocks, so numbers follow the
 * view's own line boxes.
 */
#include "ui/editor/LineNumberGutter.h"

#include "ui/editor/EditorView.h"

#include <QPainter>
#include <QTextBlock>
#include <QTextLayout>

namespace penlet::ui::editor {

LineNumberGutter::LineNumberGutter(EditorView* view) : QWidget(view), m_view(view)
{
    setObjectName(QStringLiteral("lineNumberGutter"));
    m_font = QFont(view->theme().monospaceFamily);
    // The numbers use 0.8 of the editor's text size, e.g. a 16 px theme gives qRound(12.8) = 13
    // px.
    m_font.setPixelSize(qRound(view->theme().fontSize * 0.8));
    connect(view, &QPlainTextEdit::blockCountChanged, this, &LineNumberGutter::updateWidth);
    connect(view, &QPlainTextEdit::updateRequest, this, [this](const QRect& rect, int dy) {
        // A non-zero dy means the view scrolled its contents by that many pixels; moving the
        // gutter's pixels by the same amount keeps the numbers beside their lines without a full
        // repaint.
        if (dy != 0)
            scroll(0, dy);
        else
            update(0, rect.y(), width(), rect.height());
    });
    connect(view, &QPlainTextEdit::cursorPositionChanged, this, [this] {
        const int block = m_view->textCursor().blockNumber();
        if (block != m_caretBlock)
            update();
        m_caretBlock = block;
    });
    updateWidth();
}

int LineNumberGutter::preferredWidth() const
{
    // At least two digit widths, so documents of 1 to 99 lines share one width; 1000 blocks gives
    // 4 digits. The extra 20 px leaves a gap on the right, since paintEvent ends the number rect
    // at width() - 10.
    const int digits = std::max(2, int(QString::number(m_view->blockCount()).size()));
    return QFontMetrics(m_font).horizontalAdvance(u'9') * digits + 20;
}

void LineNumberGutter::updateWidth()
{
    const int w = preferredWidth();
    // A block-count change that adds no digit leaves the width as it is, so the margin is not set
    // again.
    if (w == width())
        return;
    m_view->setLeftMargin(w);
    const QRect cr = m_view->contentsRect();
    setGeometry(cr.left(), cr.top(), w, cr.height());
}

int LineNumberGutter::lineAt(int y) const
{
    // A y that falls in no shown block, such as below the last line, gives 0.
    for (const auto& [b, g] : m_view->shownBlocks(y, y))
        if (y >= g.top() && y < g.bottom())
            return b.blockNumber() + 1;
    return 0;
}

void LineNumberGutter::paintEvent(QPaintEvent* e)
{
    QPainter p(this);
    const EditorTheme& theme = m_view->theme();
    p.fillRect(e->rect(), theme.bg);
    p.setFont(m_font);
    const int caretBlock = m_view->textCursor().blockNumber();
    QColor normal = theme.text;
    normal.setAlphaF(0.45f);
    QColor current = theme.text;
    current.setAlphaF(0.85f);
    for (const auto& [b, g] : m_view->shownBlocks(e->rect().top(), e->rect().bottom() + 1)) {
        const QTextLayout* layout = b.layout();
        // This rect, covering the whole block box, is used as is when the block has no laid-out
        // lines.
        QRectF lineRect(0, g.top(), width() - 10, g.height());
        if (layout && layout->lineCount() > 0) {
            const QTextLine first = layout->lineAt(0);
            lineRect.setTop(g.top() + first.y());
            lineRect.setHeight(first.height());
            // align on the first line's baseline rather than its centre
            const QFontMetricsF fm(m_font);
            // The number's own ascent is made to end on the baseline of the block's first line, so
            // the smaller gutter font sits on the same baseline as the text, even beside a larger
            // heading line.
            const qreal baseline = g.top() + first.y() + first.ascent();
            lineRect.setTop(baseline - fm.ascent());
            lineRect.setHeight(fm.height());
        }
        p.setPen(b.blockNumber() == caretBlock ? current : normal);
        p.drawText(lineRect, Qt::AlignRight | Qt::AlignTop, QString::number(b.blockNumber() + 1));
    }
}

} // namespace penlet::ui::editor
