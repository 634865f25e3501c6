#pragma once

#include <QObject>

class QTextDocument;

namespace penlet::ui::editor {

class EditorView;

// Tints the bracket next to the caret together with its partner, so the pair is easy to see
// while typing. The one before the caret wins over the one after it.
class BracketMatcher : public QObject
{
    Q_OBJECT

public:
    explicit BracketMatcher(EditorView* view);

    void refresh();

    // The position of the partner of the bracket at `position`, or -1 when there is none within
    // kScanLimit characters (a stray bracket in a large document must not cost a full scan).
    static int partnerOf(const QTextDocument* document, int position);
    static constexpr int kScanLimit = 10000;

private:
    EditorView* m_view;
};

} // namespace penlet::ui::editor
