#pragma once

#include <QPlainTextDocumentLayout>

namespace penlet::ui::editor {

// QPlainTextDocumentLayout ignores block formats, so line height, quote indentation and code
// padding are applied here: every line is placed in a box of its own (1.65 × the text size,
// per-level heights for headings) and lines of quotes and code blocks are moved right.
// QPlainTextEdit takes this rect for painting, hit-testing, cursorRect and scrolling.
class LineBoxLayout : public QPlainTextDocumentLayout
{
    Q_OBJECT

public:
    LineBoxLayout(QTextDocument* document, int fontSize);

    QRectF blockBoundingRect(const QTextBlock& block) const override;

    // Geometry shared with the painter.
    static constexpr qreal kQuoteIndent = 15; // 3 border + 12 padding
    static constexpr qreal kCodePadding = 18;
    static constexpr qreal kCodeEdgePadding = 6;

protected:
    // A change inside one block (typing, or a highlighter restyling it) is reported with lengths
    // the base class takes for a change over several blocks, and it then repaints the whole
    // viewport. Narrow it to the block, and repaint everything only when the block's height
    // really changed.
    void documentChanged(int from, int charsRemoved, int charsAdded) override;

private:
    qreal lineBox(const QTextBlock& block, qreal naturalHeight) const;

    int m_fontSize;
    int m_blockCount; // to tell changes inside one block from ones that add or remove blocks
};

} // namespace penlet::ui::editor
