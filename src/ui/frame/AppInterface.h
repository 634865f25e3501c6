#pragma once

#include <QObject>

#include <memory>

namespace penlet {
class Clock;
class PreferenceStorage;
namespace shell {
class PaneLayoutStore;
}
} // namespace penlet

namespace penlet::ui {

class DialogHost;
class MainWindow;
class RootFrame;
class ThemeService;
class ToastHost;

// Everything a reload tears down and builds again inside the one window: theme service, frame,
// toast and dialog hosts. Destroying it flushes pending saves first.
class AppInterface : public QObject
{
    Q_OBJECT

public:
    AppInterface(MainWindow& window, PreferenceStorage& storage, Clock& clock);
    ~AppInterface() override;

    ThemeService& theme() { return *m_theme; }
    shell::PaneLayoutStore& panes() { return *m_panes; }
    RootFrame& frame() { return *m_frame; }
    ToastHost& toasts() { return *m_toasts; }
    DialogHost& dialogs() { return *m_dialogs; }

    // Writes whatever is waiting on a timer (pane widths; later the editor's save).
    void flush();

private:
    MainWindow& m_window;
    std::unique_ptr<ThemeService> m_theme;
    std::unique_ptr<shell::PaneLayoutStore> m_panes;
    RootFrame* m_frame;
    ToastHost* m_toasts;
    DialogHost* m_dialogs;
};

} // namespace penlet::ui
