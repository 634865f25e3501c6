#include "ui/common/ContextMenu.h"

#include "ui/theme/Icons.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QApplication>
#include <QElapsedTimer>
#include <QGraphicsOpacityEffect>
#include <QKeyEvent>
#include <QPainter>
#include <QScrollBar>
#include <QPainterPath>
#include <QParallelAnimationGroup>
#include <QPropertyAnimation>
#include <QTimer>
#include <QVBoxLayout>

#include <utility>

namespace penlet::ui {

// One row of the menu; a widget of its own so that it has an accessible name and role.
class ContextMenuRow : public QWidget
{
public:
    ContextMenuRow(ContextMenu* menu, int index) : QWidget(menu), m_menu(menu), m_index(index)
    {
        const MenuItem& item = menu->m_items[index];
        setObjectName(QStringLiteral("contextMenuRow"));
        setAccessibleName(item.label);
        setFixedHeight(ContextMenu::kRowHeight);
        setAttribute(Qt::WA_Hover);
        setEnabled(!item.disabled);
        QFont f = font();
        f.setPixelSize(13);
        f.setWeight(QFont::Medium);
        setFont(f);
        setMinimumWidth(QFontMetrics(f).horizontalAdvance(item.label) + 14 + 10 + 24);
        const ContextMenuColors& c = menu->m_colors;
        const QColor fg = item.disabled ? c.muted : item.destructive ? c.destructive : c.text;
        m_glyph = featherPixmap(item.icon, fg, kGlyph, devicePixelRatioF());
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        const MenuItem& item = m_menu->m_items[m_index];
        const ContextMenuColors& c = m_menu->m_colors;
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        if (m_menu->m_current == m_index && !item.disabled) {
            QPainterPath path;
            path.addRoundedRect(QRectF(rect()), 6, 6);
            p.fillPath(path, c.hover);
        }
        QColor fg = item.destructive ? c.destructive : c.text;
        if (item.disabled) {
            fg = c.muted;
            p.setOpacity(0.55);
        }
        if (!m_glyph.isNull())
            p.drawPixmap(10, (height() - kGlyph) / 2, m_glyph);
        p.setPen(fg);
        p.setFont(font());
        p.drawText(QRectF(34, 0, width() - 40, height()), Qt::AlignVCenter | Qt::AlignLeft, item.label);
    }
    void enterEvent(QEnterEvent*) override
    {
        if (isEnabled())
            m_menu->setCurrent(m_index, false);
    }
    void leaveEvent(QEvent*) override
    {
        if (m_menu->m_current == m_index)
            m_menu->setCurrent(-1, false);
    }
    void mousePressEvent(QMouseEvent* e) override { e->accept(); }
    void mouseReleaseEvent(QMouseEvent* e) override
    {
        if (rect().contains(e->position().toPoint()))
            m_menu->activate(m_index);
    }

public:
    void press() { m_menu->activate(m_index); }

private:
    static constexpr int kGlyph = 14;
    ContextMenu* m_menu;
    int m_index;
    QPixmap m_glyph;
};

namespace {

class SeparatorLine : public QWidget
{
public:
    SeparatorLine(QWidget* parent, QColor colour) : QWidget(parent), m_colour(colour) { setFixedHeight(9); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.fillRect(QRect(0, 4, width(), 1), m_colour);
    }

private:
    QColor m_colour;
};

// A row is a menu item that a screen reader can also press.
class RowAccessible : public QAccessibleWidget
{
public:
    explicit RowAccessible(QWidget* row) : QAccessibleWidget(row, QAccessible::MenuItem) {}

    QStringList actionNames() const override
    {
        return QStringList{pressAction()} + QAccessibleWidget::actionNames();
    }
    void doAction(const QString& name) override
    {
        if (name == pressAction())
            static_cast<ContextMenuRow*>(widget())->press();
        else
            QAccessibleWidget::doAction(name);
    }
};

QAccessibleInterface* accessibleFactory(const QString& className, QObject* object)
{
    if (!object || !object->isWidgetType())
        return nullptr;
    auto* w = static_cast<QWidget*>(object);
    if (className == u"penlet::ui::ContextMenu")
        return new QAccessibleWidget(w, QAccessible::PopupMenu);
    if (object->objectName() == u"contextMenuRow")
        return new RowAccessible(w);
    return nullptr;
}

constexpr int kShadow = 6; // transparent border that holds the soft shadow

// When a key that opens menus was last seen (see isOpenKey).
QElapsedTimer g_openKeyPressed;

} // namespace

ContextMenu::ContextMenu(QWidget* window, const MenuItems& items, const ContextMenuColors& colors)
    : QWidget(window), m_items(items), m_colors(colors), m_window(window)
{
    setObjectName(QStringLiteral("contextMenu"));
    setAccessibleName(QStringLiteral("Context menu"));
    setAttribute(Qt::WA_DeleteOnClose);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(kShadow + 8, kShadow + 8, kShadow + 8, kShadow + 8);
    layout->setSpacing(0);
    for (int i = 0; i < items.size(); ++i) {
        if (items[i].separator && i > 0)
            layout->addWidget(new SeparatorLine(this, colors.border));
        auto* row = new ContextMenuRow(this, i);
        m_rows.append(row);
        layout->addWidget(row);
    }
    setMinimumWidth(200 + 2 * kShadow);
    adjustSize();
}

QPoint ContextMenu::place(const QPoint& at, const QSize& size, const QSize& window)
{
    int x = at.x();
    int y = at.y();
    if (x + size.width() > window.width() - kEdgeMargin)
        x = window.width() - kEdgeMargin - size.width();
    if (y + size.height() > window.height() - kEdgeMargin) {
        if (at.y() - size.height() >= kEdgeMargin)
            y = at.y() - size.height(); // open upwards from the position
        else
            y = window.height() - kEdgeMargin - size.height();
    }
    x = std::max(x, kEdgeMargin);
    y = std::max(y, kEdgeMargin);
    return {x, y};
}

ContextMenu* ContextMenu::popup(QWidget* anchor, const MenuItems& items, const QPoint& globalPos,
                                const ContextMenuColors& colors)
{
    static const bool factoryInstalled = [] {
        QAccessible::installFactory(accessibleFactory);
        return true;
    }();
    Q_UNUSED(factoryInstalled);

    QWidget* window = anchor->window();
    auto* menu = new ContextMenu(window, items, colors);
    // The items act on what the menu was opened on: gone with it, they must not run. (The main
    // panel replaces its editor on an entry switch or a synced preference change.)
    connect(anchor, &QObject::destroyed, menu, &ContextMenu::closeMenu);
    const QSize visible = menu->size() - QSize(2 * kShadow, 2 * kShadow);
    const QPoint target = place(window->mapFromGlobal(globalPos), visible, window->size()) - QPoint(kShadow, kShadow);
    menu->move(target - QPoint(0, 4));
    menu->show();
    menu->raise();

    auto* effect = new QGraphicsOpacityEffect(menu);
    effect->setOpacity(0);
    menu->setGraphicsEffect(effect);
    auto* group = new QParallelAnimationGroup(menu);
    auto* fade = new QPropertyAnimation(effect, "opacity", group);
    fade->setDuration(110);
    fade->setStartValue(0.0);
    fade->setEndValue(1.0);
    auto* slide = new QPropertyAnimation(menu, "pos", group);
    slide->setDuration(110);
    slide->setStartValue(target - QPoint(0, 4));
    slide->setEndValue(target);
    group->addAnimation(fade);
    group->addAnimation(slide);
    connect(group, &QAbstractAnimation::finished, menu, [menu] { menu->setGraphicsEffect(nullptr); });
    group->start();

    qApp->installEventFilter(menu);
    // Any scroll closes the menu, not only the wheel: keys that scroll a view, a dragged scroll bar
    // or a click on its track all move a scroll bar of the window.
    for (QScrollBar* bar : window->findChildren<QScrollBar*>())
        connect(bar, &QScrollBar::valueChanged, menu, [menu] {
            if (menu->m_armed)
                menu->closeMenu();
        });
    // Opened from the keyboard: start on the first item, as menus do. (A list may look
    // something up before it opens its menu, hence the moment's grace.)
    if (g_openKeyPressed.isValid() && g_openKeyPressed.elapsed() < 1000)
        menu->setCurrent(menu->nextEnabled(-1, 1), true);
    g_openKeyPressed.invalidate();
    // The press that opened the menu must not close it: watch outside presses from the next frame.
    QTimer::singleShot(16, menu, [menu] { menu->m_armed = true; });
    return menu;
}

void ContextMenu::closeMenu()
{
    if (m_closing)
        return;
    m_closing = true;
    qApp->removeEventFilter(this);
    hide();
    if (m_returnFocus)
        m_returnFocus->setFocus(Qt::PopupFocusReason);
    Q_EMIT closed();
    deleteLater();
}

void ContextMenu::activate(int index)
{
    if (m_closing || index < 0 || index >= m_items.size() || m_items[index].disabled)
        return;
    const auto action = m_items[index].onPress;
    closeMenu();
    if (action)
        action();
}

bool ContextMenu::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
        if (m_armed && watched->isWidgetType()) {
            auto* w = static_cast<QWidget*>(watched);
            if (w != this && !isAncestorOf(w))
                closeMenu();
        }
        break;
    case QEvent::KeyPress:
        return handleKey(*static_cast<QKeyEvent*>(event));
    case QEvent::Wheel:
        closeMenu();
        break;
    case QEvent::Resize:
        if (watched == m_window)
            closeMenu();
        break;
    case QEvent::WindowDeactivate:
    case QEvent::ApplicationDeactivate:
        if (watched == m_window || watched == qApp)
            closeMenu();
        break;
    default:
        break;
    }
    return false;
}

bool ContextMenu::isOpenKey(const QKeyEvent& event)
{
    const Qt::KeyboardModifiers mods = event.modifiers() & ~Qt::KeypadModifier;
    const bool open = (event.key() == Qt::Key_Menu && mods == Qt::NoModifier) ||
                      (event.key() == Qt::Key_F10 && mods == Qt::ShiftModifier);
    if (open)
        g_openKeyPressed.start();
    return open;
}

int ContextMenu::nextEnabled(int from, int step) const
{
    const int count = int(m_items.size());
    if (count == 0)
        return -1;
    for (int i = 1; i <= count; ++i) {
        const int index = ((from + step * i) % count + count) % count;
        if (!m_items[index].disabled)
            return index;
    }
    return -1;
}

void ContextMenu::setCurrent(int index, bool focus)
{
    if (index == m_current && !focus)
        return;
    const int before = std::exchange(m_current, index);
    if (before >= 0)
        m_rows[before]->update();
    if (index < 0)
        return;
    m_rows[index]->update();
    if (!focus)
        return;
    // The focus follows the keyboard so that a screen reader reads the item; it goes back to
    // where it was when the menu closes.
    QWidget* focused = QApplication::focusWidget();
    if (!m_returnFocus && focused && !isAncestorOf(focused))
        m_returnFocus = focused;
    m_rows[index]->setFocus(Qt::PopupFocusReason);
}

bool ContextMenu::handleKey(const QKeyEvent& key)
{
    const int count = int(m_items.size());
    switch (key.key()) {
    case Qt::Key_Escape:
        closeMenu();
        return true;
    case Qt::Key_Down:
    case Qt::Key_Tab:
        setCurrent(nextEnabled(m_current, 1), true);
        return true;
    case Qt::Key_Up:
    case Qt::Key_Backtab:
        setCurrent(nextEnabled(m_current < 0 ? count : m_current, -1), true);
        return true;
    case Qt::Key_Home:
    case Qt::Key_PageUp:
        setCurrent(nextEnabled(-1, 1), true);
        return true;
    case Qt::Key_End:
    case Qt::Key_PageDown:
        setCurrent(nextEnabled(count, -1), true);
        return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
        if (!key.isAutoRepeat())
            activate(m_current);
        return true;
    case Qt::Key_Shift:
    case Qt::Key_Control:
    case Qt::Key_Alt:
    case Qt::Key_Meta:
        return false;
    default:
        // Other keys do nothing while the menu is open; typing must not reach the editor under it.
        return true;
    }
}

void ContextMenu::mousePressEvent(QMouseEvent* e)
{
    // A press on the menu's padding, a divider or a disabled item stays here: passed on to the
    // window, it would count as a press outside and close the menu.
    e->accept();
}

void ContextMenu::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF box = QRectF(rect()).adjusted(kShadow, kShadow, -kShadow, -kShadow);
    for (int i = kShadow; i > 0; --i) { // a soft shadow, darker towards the box
        QPainterPath shadow;
        shadow.addRoundedRect(box.adjusted(-i, -i + 2, i, i + 2), 8 + i, 8 + i);
        p.fillPath(shadow, QColor(0, 0, 0, 6));
    }
    QPainterPath path;
    path.addRoundedRect(box.adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
    p.fillPath(path, m_colors.background);
    p.setPen(QPen(m_colors.border, 1));
    p.drawPath(path);
}

} // namespace penlet::ui
