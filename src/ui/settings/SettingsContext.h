#pragma once

#include "ui/transfer/TransferContext.h"

#include <QCoroTask>
#include <QString>

#include <functional>
#include <optional>

namespace penlet::shell {
class AppStore;
class FeatureSwitches;
} // namespace penlet::shell

namespace penlet::ui {

class ExportFlow;
class ThemeService;

// What the settings screen reads and changes. Everything it shows is read live from these.
struct SettingsContext
{
    using CheckPassphrase = std::function<QCoro::Task<std::optional<QString>>(QString passphrase)>;

    shell::AppStore& app;
    shell::FeatureSwitches& features;
    ThemeService& theme;
    // The import and export rows; without it they are hidden.
    std::optional<TransferContext> transfer;
    // The export shared with the File menu, so a run started in either place is the only one.
    // Without it the screen keeps its own.
    ExportFlow* exportFlow = nullptr;
    // The signed-in user's e-mail address; empty when unknown.
    std::function<QString()> email;
    // Signs out after asking (see askAndSignOut).
    std::function<void()> signOut;
    // Checks the master passphrase before the recovery phrase is shown again: the error text, or
    // nothing when it is right. Without it the row is hidden.
    CheckPassphrase checkPassphrase = {};
};

} // namespace penlet::ui
