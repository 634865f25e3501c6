#pragma once

#include <QWidget>

namespace penlet::ui {

// A card centred over a dimmed backdrop that covers its window. A press on the backdrop, or
// Escape, dismisses it; the backdrop follows the window's size and the subclass places the card.
// It deletes itself when closed.
class ModalCard : public QWidget
{
    Q_OBJECT

public:
    // `backdropName` is the backdrop's accessible name ("Close icon picker").
    ModalCard(QWidget* window, const QString& backdropName);

    QWidget* panel() const { return m_panel; }

protected:
    // The backdrop or Escape: closes unless the subclass says otherwise.
    virtual void dismiss() { close(); }
    // Puts the card where it belongs in the current size.
    virtual void placePanel() = 0;

    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* m_panel;
};

} // namespace penlet::ui
