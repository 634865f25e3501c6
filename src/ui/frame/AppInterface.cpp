#include "ui/frame/AppInterface.h"

#include "core/shell/PaneLayoutStore.h"
#include "ui/common/DialogHost.h"
#include "ui/common/ToastHost.h"
#include "ui/frame/MainWindow.h"
#include "ui/frame/RootFrame.h"
#include "ui/theme/ThemeService.h"

namespace penlet::ui {

AppInterface::AppInterface(MainWindow& window, PreferenceStorage& storage, Clock& clock)
    : m_window(window)
    , m_theme(std::make_unique<ThemeService>(storage))
    , m_panes(std::make_unique<shell::PaneLayoutStore>(storage))
{
    // Order of layering: the frame, then toasts, then dialogs above everything.
    m_theme->applyTo(&window);
    m_frame = new RootFrame(*m_panes);
    window.setCentralWidget(m_frame);
    m_toasts = new ToastHost(&window, clock);
    m_dialogs = new DialogHost(&window);
}

AppInterface::~AppInterface()
{
    flush();
    delete m_dialogs; // answers a waiting caller before the rest goes
    delete m_toasts;
    if (m_window.centralWidget() == m_frame)
        delete m_window.takeCentralWidget();
}

void AppInterface::flush()
{
    m_panes->flushSave();
}

} // namespace penlet::ui
