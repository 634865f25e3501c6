#pragma once

#include "ui/editor/EditorTheme.h"

#include <QSyntaxHighlighter>
#include <QTextCharFormat>

namespace penlet::ui::editor {

struct ScannedLine;

// Adapts the line scanner to QSyntaxHighlighter: character formats only (never block formats,
// which would enter the undo history), the line's scan result kept as BlockData. The caret
// lines ("revealed") show their markers muted; every other line hides them with a zero-advance
// format, so the text itself never changes. QSyntaxHighlighter already stops re-highlighting at
// the first block whose packed state is unchanged.
class MarkdownHighlighter : public QSyntaxHighlighter
{
    Q_OBJECT

public:
    MarkdownHighlighter(QTextDocument* document, const EditorTheme& theme);

    // Reveal the blocks [first, last]; a range over more than kRevealCap blocks reveals only its
    // two ends, so Select All does not restyle the whole document.
    void setRevealedRange(int first, int last);
    bool isRevealed(int blockNumber) const;

    static constexpr int kRevealCap = 50;

    // Hidden-marker format: exactly zero advance and nothing drawn.
    static QTextCharFormat hiddenFormat();

protected:
    void highlightBlock(const QString& text) override;

private:
    void applyLineFormats(const QString& text, const struct ScannedLine& line, bool revealed);
    void merge(int start, int length, const QTextCharFormat& format);

    EditorTheme m_theme;
    int m_first = -1;
    int m_last = -1;
};

} // namespace penlet::ui::editor
