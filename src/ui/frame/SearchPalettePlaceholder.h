#pragma once

#include <QWidget>

class QLineEdit;

namespace penlet::ui {

// The search palette's frame until the search screen exists: the backdrop ("Close search") and a
// card 80 below the top, at most 560 wide, holding the focused field ("Search notes"). Escape or
// a press on the backdrop asks to close. RootFrame::setSearchPaletteFactory swaps in the real one.
class SearchPalettePlaceholder : public QWidget
{
    Q_OBJECT

public:
    explicit SearchPalettePlaceholder(QWidget* parent);

Q_SIGNALS:
    void closeRequested();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void restyle();

    QWidget* m_card;
    QLineEdit* m_field;
};

} // namespace penlet::ui
