#pragma once

#include <QWidget>

class QLabel;
class QScrollArea;
class QVBoxLayout;

namespace penlet::ui {

// A bottom sheet over a dimmed backdrop covering its window: handle, title and scrolling content.
// A press on the backdrop closes it; a press inside does not. Closing is immediate. While it is
// open, Tab goes round the sheet's own controls and never out under the backdrop.
class SheetFrame : public QWidget
{
    Q_OBJECT

public:
    SheetFrame(QWidget* window, const QString& title, const QString& backdropName, int maxContentHeight);

    // Where callers put the sheet's rows.
    QVBoxLayout* contentLayout() const { return m_content; }
    QWidget* sheet() const { return m_sheet; }
    void open();
    void setAnimated(bool animated) { m_animated = animated; }
    // While not dismissible, neither the backdrop, Escape nor the window's close request closes the
    // sheet (work is under way that must not be cut short).
    void setDismissible(bool dismissible) { m_dismissible = dismissible; }
    bool isDismissible() const { return m_dismissible; }
    // Fits the sheet's height to its content again after the content changed.
    void refit();

public Q_SLOTS:
    void closeSheet();

Q_SIGNALS:
    void closed();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool focusNextPrevChild(bool next) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void restyle();
    void placeSheet(int lift = 0);

    QWidget* m_sheet;
    QLabel* m_title;
    QScrollArea* m_scroll;
    QVBoxLayout* m_content;
    int m_maxContentHeight;
    bool m_animated = true;
    bool m_dismissible = true;
};

} // namespace penlet::ui
