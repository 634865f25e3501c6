#pragma once

#include "core/common/Clock.h"
#include "core/common/MemoryPreferenceStorage.h"
#include "ui/frame/AppInterface.h"
#include "ui/frame/MainWindow.h"

#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace penlet::ui {

// The window with a freshly built interface over in-memory preferences and a manual clock, shown.
struct Shell
{
    MemoryPreferenceStorage prefs;
    ManualClock clock;
    MainWindow window;
    std::unique_ptr<AppInterface> app;

    Shell()
    {
        app = std::make_unique<AppInterface>(window, prefs, clock);
        window.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
    }
};

} // namespace penlet::ui
