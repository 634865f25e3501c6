#include "ui/editor/LineBoxLayout.h"

#include "ui/editor/BlockData.h"

#include <QTextDocument>
#include <QTextLayout>

#include <cmath>

namespace penlet::ui::editor {

namespace {

// Line height as a multiple of the line's own font size, per heading level (0 = body text).
const qreal kHeadingScale[7] = {1.0, 2.2, 1.7, 1.3, 1.15, 1.05, 1.0};
const qreal kHeadingLineHeight[7] = {1.65, 1.35, 1.5, 1.4, 1.65, 1.65, 1.65};

} // namespace

LineBoxLayout::LineBoxLayout(QTextDocument* document, int fontSize)
    : QPlainTextDocumentLayout(document), m_fontSize(fontSize), m_blockCount(document->blockCount())
{
}

qreal LineBoxLayout::lineBox(const QTextBlock& block, qreal naturalHeight) const
{
    int level = 0;
    if (const auto* data = BlockData::of(block); data && data->line.kind == LineKind::Heading)
        level = data->line.headingLevel;
    const qreal box = std::round(m_fontSize * kHeadingScale[level] * kHeadingLineHeight[level]);
    return std::max(box, std::ceil(naturalHeight));
}

QRectF LineBoxLayout::blockBoundingRect(const QTextBlock& block) const
{
    QRectF base = QPlainTextDocumentLayout::blockBoundingRect(block);
    if (!block.isValid() || !block.isVisible())
        return base;
    QTextLayout* layout = block.layout();
    const qreal margin = document()->documentMargin();

    qreal left = 0;
    qreal right = 0;
    qreal top = 0;
    qreal bottom = 0;
    auto* data = BlockData::of(block);
    if (data) {
        const LineKind kind = data->line.kind;
        if (data->line.quoteDepth > 0)
            left = kQuoteIndent * data->line.quoteDepth;
        if (kind == LineKind::FenceOpen || kind == LineKind::FenceBody || kind == LineKind::FenceClose) {
            left = right = kCodePadding;
            if (kind == LineKind::FenceOpen)
                top = kCodeEdgePadding;
            if (kind == LineKind::FenceClose)
                bottom = kCodeEdgePadding;
        }
    }

    // Indented lines are laid out again in the narrower width, so wrapping stays inside the view.
    if ((left > 0 || right > 0) && layout->lineCount() > 0
        && !qFuzzyCompare(layout->lineAt(0).x(), margin + left)) {
        // the base class laid the first line out in the full available width
        const qreal width = layout->lineAt(0).width() - left - right;
        layout->beginLayout();
        for (;;) {
            QTextLine line = layout->createLine();
            if (!line.isValid())
                break;
            line.setLeadingIncluded(true);
            line.setLineWidth(std::max<qreal>(width, 10));
        }
        layout->endLayout();
        const_cast<QTextBlock&>(block).setLineCount(layout->lineCount());
    }

    qreal y = top;
    for (int i = 0; i < layout->lineCount(); ++i) {
        QTextLine line = layout->lineAt(i);
        const qreal box = lineBox(block, line.height());
        line.setPosition(QPointF(margin + left, y + std::floor((box - line.height()) / 2)));
        y += box;
    }
    y += bottom;
    if (!block.next().isValid())
        y += margin;
    if (data) {
        data->laidOutHeight = y;
        data->laidOutLength = block.length();
    }
    return QRectF(0, 0, std::max(base.width(), layout->boundingRect().right() + margin), y);
}

void LineBoxLayout::documentChanged(int from, int charsRemoved, int charsAdded)
{
    const int blockCount = document()->blockCount();
    const bool sameBlockCount = blockCount == m_blockCount;
    m_blockCount = blockCount;
    // A keystroke arrives merged with the highlighter's restyle of its block, e.g. (block start,
    // 40, 41): the base class reads that as a change over several blocks and repaints the whole
    // viewport. Any change that stays inside one block is handled as that block's change.
    const QTextBlock block = document()->findBlock(from);
    auto* data = BlockData::of(block);
    const int lastChanged = from + std::max(charsAdded, 1) - 1;
    // The removed characters must have lain inside the block as well. Selecting from the middle
    // of one line to the middle of the next and pressing Enter keeps the block count and adds one
    // character to the first line, yet the second line's text changed too. The block's length
    // as last laid out tells where it ended before the change.
    const bool oneBlock = sameBlockCount && data && data->laidOutLength >= 0 && (charsRemoved > 0 || charsAdded > 0)
        && lastChanged < block.position() + block.length() && from + charsRemoved <= block.position() + data->laidOutLength;
    if (!oneBlock) {
        for (QTextBlock b = block; b.isValid() && b.position() <= from + charsAdded; b = b.next())
            if (auto* changed = BlockData::of(b))
                changed->laidOutLength = -1; // not trusted again until laid out again
        QPlainTextDocumentLayout::documentChanged(from, charsRemoved, charsAdded);
        return;
    }
    const qreal before = data->laidOutHeight;
    QPlainTextDocumentLayout::documentChanged(from, 0, 1);
    const qreal after = blockBoundingRect(block).height();
    if (before < 0 || !qFuzzyCompare(before, after))
        Q_EMIT update(); // lines below moved
}

} // namespace penlet::ui::editor
