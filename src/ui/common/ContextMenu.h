#pragma once

#include "ui/common/MenuItem.h"

#include <QColor>
#include <QPointer>
#include <QWidget>

class QKeyEvent;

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
// resize and focus loss; pressing an enabled item runs it and closes. From the keyboard: Up/Down
// (wrapping) and Home/End move between enabled items, Enter or Space runs the current one, Escape
// closes; opened from the keyboard it starts on the first item and gives the focus back on closing.
class ContextMenu : public QWidget
{
    Q_OBJECT

public:
    // Shows a menu in `anchor`'s window. The menu deletes itself when closed.
    static ContextMenu* popup(QWidget* anchor, const MenuItems& items, const QPoint& globalPos,
                              const ContextMenuColors& colors = {});

    // Top-left inside a window of `windowSize` for a menu of `menuSize` requested at `at`.
    static QPoint place(const QPoint& at, const QSize& menuSize, const QSize& windowSize);

    // The keys that open a context menu where the focus is: the Menu key and Shift+F10. A true
    // answer also marks the next menu, opened within a moment, as opened from the keyboard.
    static bool isOpenKey(const QKeyEvent& event);

    static constexpr int kEdgeMargin = 8;
    static constexpr int kRowHeight = 36;

    const MenuItems& items() const { return m_items; }
    // The item under the keyboard (or the mouse), -1 for none.
    int currentIndex() const { return m_current; }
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
    bool handleKey(const QKeyEvent& key);
    void setCurrent(int index, bool focus);
    int nextEnabled(int from, int step) const;

    MenuItems m_items;
    ContextMenuColors m_colors;
    QWidget* m_window;
    QList<QWidget*> m_rows;
    QPointer<QWidget> m_returnFocus;
    int m_current = -1;
    bool m_armed = false;
    bool m_closing = false;

    friend class ContextMenuRow;
};

} // namespace penlet::ui
