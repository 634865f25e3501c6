#pragma once

#include <QWidget>

namespace penlet::ui::editor {

class EditorView;

// Line numbers at the left edge; it sits in the view's margin, so horizontal scrolling never
// moves it.
class LineNumberGutter : public QWidget
{
    Q_OBJECT

public:
    explicit LineNumberGutter(EditorView* view);

    int preferredWidth() const;
    // The number drawn for the block (1-based) at a widget y, or 0 (tests and accessibility).
    int lineAt(int y) const;

protected:
    void paintEvent(QPaintEvent* e) override;

private:
    void updateWidth();

    EditorView* m_view;
    QFont m_font;
    int m_caretBlock = -1; // repainted only when the caret changes lines
};

} // namespace penlet::ui::editor
