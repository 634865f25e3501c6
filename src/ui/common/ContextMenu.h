#pragma once

#include "ui/common/MenuItem.h"

#include <QColor>
#include <QPointer>
#include <QWidget>

namespace penlet::ui {

struct ContextMenuColors
{
    QColor background{0xff, 0xff, 0xff};
    QColor border{0xe4, 0xe4, 0xe7};
    QColor text{0x18, 0x18, 0x1b};
    QColor muted{0xa1, 0xa1, 0xaa};
    QColor hover{0xe0, 0xe7, 0xff}; // accent-light
    QColor destructive{0xdc, 0x26, 0x26};
};

// The one right-click menu of the app: a layer over the window at a screen position, kept 8 units
// inside the window (opening upwards near the bottom). It closes on a press outside (watched from
// one frame after opening, so the opening click does not count), Escape, any scroll, a window
// resize and focus loss; pressing an enabled item runs it and closes.
class ContextMenu : public QWidget
{
    Q_OBJECT

public:
    // Shows a menu in `anchor`'s window. The menu deletes itself when closed.
    static ContextMenu* popup(QWidget* anchor, const MenuItems& items, const QPoint& globalPos,
                              const ContextMenuColors& colors = {});

    // Top-left inside a window of `windowSize` for a menu of `menuSize` requested at `at`.
    static QPoint place(const QPoint& at, const QSize& menuSize, const QSize& windowSize);

    static constexpr int kEdgeMargin = 8;
    static constexpr int kRowHeight = 36;

    const MenuItems& items() const { return m_items; }
    void closeMenu();

Q_SIGNALS:
    void closed();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void mousePressEvent(QMouseEvent* e) override;
    void paintEvent(QPaintEvent* e) override;

private:
    ContextMenu(QWidget* window, const MenuItems& items, const ContextMenuColors& colors);
    void activate(int index);

    MenuItems m_items;
    ContextMenuColors m_colors;
    QWidget* m_window;
    bool m_armed = false;
    bool m_closing = false;

    friend class ContextMenuRow;
};

} // namespace penlet::ui
