#pragma once

#include <QMainWindow>
#include <QPointer>

namespace penlet::ui {

// The one application window. Its size record is fixed: 1100×760 at start, never below 720×480.
// It carries the application menu; "Reload" only announces itself, the application decides
// what a reload tears down.
class MainWindow : public QMainWindow
{
    Q_OBJECT

public:
    explicit MainWindow(QWidget* parent = nullptr);
    ~MainWindow() override;

    static constexpr QSize kInitialSize{1100, 760};
    static constexpr QSize kMinimumSize{720, 480};

    // The product's web site, e.g. "penlet.app"; shown in Help as "Visit {domain}".
    static QString webDomain();

    // Un-minimises, raises and focuses the window (a second start asked for it). On Wayland the
    // compositor lets a window take the focus only with the activation token of the start that
    // asked for it.
    void bringToFront(const QString& activationToken = {});

    // Replaces the interface (the central widget and the overlays above it; the menu stays) with
    // the crash screen. A failure that escapes an event handler lands here through
    // GuardedApplication. "Reload" removes the screen and asks for a reload.
    void showCrashScreen(const QString& message);
    QWidget* crashScreen() const { return m_crashScreen; }

Q_SIGNALS:
    void reloadRequested();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void buildMenu();
    void placeCrashScreen();

    QPointer<QWidget> m_crashScreen;
};

} // namespace penlet::ui
