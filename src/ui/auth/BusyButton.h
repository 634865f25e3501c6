#pragma once

#include <QPushButton>

class QTimer;

namespace penlet::ui {

// The signed-out screens' push button: an accent fill (primary) or an outline (secondary). While
// busy it shows a turning arc in place of its label and ignores presses; disabled it is drawn at
// half opacity. Its accessible name is its label.
class BusyButton : public QPushButton
{
    Q_OBJECT

public:
    enum class Kind { Primary, Secondary };

    explicit BusyButton(const QString& label, Kind kind = Kind::Primary, QWidget* parent = nullptr);

    bool isBusy() const { return m_busy; }
    void setBusy(bool busy);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    Kind m_kind;
    bool m_busy = false;
    QTimer* m_spin;
};

} // namespace penlet::ui
