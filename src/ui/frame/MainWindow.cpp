/*
 * Builds the single application window: its icon, sizes, menu bar and the crash-screen overlay.
 * The constructor registers a crash handler that routes exceptions caught by GuardedApplication to
 * the newest MainWindow through a guarded global pointer. The Edit menu forwards to the focused
 * text widget's own slots and enables its items from editAvailability each time it opens. Reload
 * is only a signal.
 */
#include "ui/frame/MainWindow.h"

#include "core/common/AppIdentity.h"
#include "ui/brand/PenletIcon.h"
#include "ui/common/Accessibility.h"
#include "ui/common/ReturnPressesButton.h"
#include "ui/frame/CrashScreen.h"
#include "ui/frame/GuardedApplication.h"
#include "ui/frame/EditAvailability.h"
#include "ui/frame/LinkOpener.h"

#include <QApplication>
#include <QHash>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QPixmap>

#ifndef PENLET_WEB_DOMAIN
// Fallback domain for builds that do not define PENLET_WEB_DOMAIN.
#define PENLET_WEB_DOMAIN "penlet.app"
#endif

namespace penlet::ui {
namespace {

// A QPointer, so it becomes null when its window is destroyed and the crash handler then does
// nothing.
QPointer<MainWindow> g_crashWindow;

// The standard editing items act on whichever text widget has the focus; every Qt text widget
// offers these slots by name.
void invokeOnFocus(const char* slot)
{
    // invokeMethod looks the slot up by name at run time. A focus widget without that slot makes
    // it return false, and the result is ignored.
    if (QWidget* focus = QApplication::focusWidget())
        QMetaObject::invokeMethod(focus, slot);
}

QIcon brandWindowIcon()
{
    QIcon icon;
    // Supplying three sizes lets the platform pick the closest one for each place the icon
    // appears.
    for (int size : {32, 128, 256}) {
        QPixmap pixmap(size, size);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        PenletIcon::paint(painter, QRectF(0, 0, size, size), PenletIcon::Variant::Full, PenletIcon::Colors{});
        icon.addPixmap(pixmap);
    }
    return icon;
}

} // namespace

MainWindow::MainWindow(QWidget* parent)
    : QMainWindow(parent)
{
    setObjectName(QStringLiteral("main"));
    setWindowTitle(identity::productName());
    setWindowIcon(brandWindowIcon());
    setMinimumSize(kMinimumSize);
    resize(kInitialSize);
    a11y::installRoles();
    ReturnPressesButton::install();
    buildMenu();
    // The one window shows the crash screen; the newest window wins (tests build several).
    g_crashWindow = this;
    // The lambda reads g_crashWindow when a crash happens, not when it is registered.
    GuardedApplication::setCrashHandler([](const QString& message) {
        if (g_crashWindow)
            g_crashWindow->showCrashScreen(message);
    });
}

MainWindow::~MainWindow()
{
    // Only the window that currently owns the handler clears it, so destroying an older window
    // leaves a newer window's handler in place.
    if (g_crashWindow == this)
        GuardedApplication::setCrashHandler({});
}

void MainWindow::showCrashScreen(const QString& message)
{
    // While a crash screen is up, later failures are ignored.
    if (m_crashScreen)
        return; // the first failure is the one worth showing
    if (QWidget* central = centralWidget())
        central->hide();
    // The screen is a child of the window rather than the central widget, so it overlays
    // everything below the menu and survives hiding the central widget.
    auto* screen = new CrashScreen(message, this);
    m_crashScreen = screen;
    connect(screen, &CrashScreen::reloadRequested, this, [this] {
        // deleteLater because this runs inside a signal emitted by the screen itself.
        m_crashScreen->deleteLater();
        m_crashScreen = nullptr;
        if (QWidget* central = centralWidget())
            central->show();
        Q_EMIT reloadRequested();
    });
    placeCrashScreen();
    screen->show();
    screen->raise();
}

void MainWindow::resizeEvent(QResizeEvent* event)
{
    QMainWindow::resizeEvent(event);
    placeCrashScreen();
}

void MainWindow::placeCrashScreen()
{
    if (!m_crashScreen)
        return;
    // Starts below a visible menu widget so the menu stays usable. For example, a menu ending at y
    // = 23 gives top 24 and a height of height() − 24.
    const int top = menuWidget() && menuWidget()->isVisible() ? menuWidget()->geometry().bottom() + 1 : 0;
    m_crashScreen->setGeometry(0, top, width(), height() - top);
}

QString MainWindow::webDomain()
{
    return QStringLiteral(PENLET_WEB_DOMAIN);
}

void MainWindow::bringToFront(const QString& activationToken)
{
    // Qt's Wayland window activates with the token it finds here, and then clears it.
    if (!activationToken.isEmpty() && QGuiApplication::platformName().startsWith(QLatin1String("wayland")))
        qputenv("XDG_ACTIVATION_TOKEN", activationToken.toUtf8());
    // Clears only the minimised bit, so a maximised or full-screen state is kept.
    setWindowState((windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
    show();
    raise();
    activateWindow();
}

void MainWindow::buildMenu()
{
    QMenu* file = menuBar()->addMenu(QStringLiteral("&File"));
    // closeAllWindows ends the application through normal window closing. QuitRole lets macOS move
    // the item into the application menu.
    QAction* quit = file->addAction(QStringLiteral("&Quit"), qApp, &QApplication::closeAllWindows);
    quit->setShortcut(QKeySequence::Quit);
    quit->setMenuRole(QAction::QuitRole);

    QMenu* edit = menuBar()->addMenu(QStringLiteral("&Edit"));
    // An entry with a null caption stands for a separator.
    const struct
    {
        const char* caption;
        QKeySequence::StandardKey key;
        const char* slot;
    } items[] = {
        {"&Undo", QKeySequence::Undo, "undo"},   {"&Redo", QKeySequence::Redo, "redo"},
        {nullptr, QKeySequence::UnknownKey, nullptr},
        {"Cu&t", QKeySequence::Cut, "cut"},      {"&Copy", QKeySequence::Copy, "copy"},
        {"&Paste", QKeySequence::Paste, "paste"}, {"Select &All", QKeySequence::SelectAll, "selectAll"},
    };
    // Each action is paired with a pointer to its EditAvailability field, so one aboutToShow
    // handler can enable every item.
    QList<QPair<QAction*, bool EditAvailability::*>> editActions;
    const QHash<QByteArray, bool EditAvailability::*> availability = {
        {"undo", &EditAvailability::undo}, {"redo", &EditAvailability::redo},
        {"cut", &EditAvailability::cut},   {"copy", &EditAvailability::copy},
        {"paste", &EditAvailability::paste}, {"selectAll", &EditAvailability::selectAll},
    };
    for (const auto& item : items) {
        if (!item.caption) {
            edit->addSeparator();
            continue;
        }
        // The slot names are string literals, so capturing the raw pointer stays valid after the
        // loop ends.
        QAction* action = edit->addAction(QString::fromLatin1(item.caption), this, [slot = item.slot] { invokeOnFocus(slot); });
        action->setObjectName(QString::fromLatin1(item.slot));
        action->setShortcut(item.key);
        // The focused text widget handles its own shortcuts; the menu item is for the mouse.
        action->setShortcutContext(Qt::WidgetShortcut);
        // Looks up the availability field by slot name; every slot in items has an entry in the
        // table.
        editActions.append({action, availability.value(item.slot)});
    }
    // Each item is offered only when the focused widget can do it (the menu keeps the focus
    // where it was while it opens).
    connect(edit, &QMenu::aboutToShow, this, [editActions] {
        const EditAvailability can = editAvailability(QApplication::focusWidget());
        for (const auto& [action, member] : editActions)
            action->setEnabled(can.*member);
    });

    QMenu* view = menuBar()->addMenu(QStringLiteral("&View"));
    QAction* reload = view->addAction(QStringLiteral("Reload"), this, &MainWindow::reloadRequested);
    reload->setObjectName(QStringLiteral("reload"));
    reload->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_R));
    // WindowShortcut makes Ctrl+R work anywhere in this window, unlike the edit items.
    reload->setShortcutContext(Qt::WindowShortcut);

    QMenu* help = menuBar()->addMenu(QStringLiteral("&Help"));
    QAction* visit = help->addAction(QStringLiteral("Visit ") + webDomain(), this,
                                     [] { LinkOpener::open(QUrl(QStringLiteral("https://") + webDomain())); });
    visit->setObjectName(QStringLiteral("visit_site"));
}

} // namespace penlet::ui
