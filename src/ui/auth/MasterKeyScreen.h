#pragma once

#include "core/keys/MasterKeySetup.h"
#include "ui/auth/AuthPage.h"

#include <QCoroTask>

class QLabel;
class QLineEdit;
class QVBoxLayout;

namespace penlet::session {
class AppSession;
}

namespace penlet::ui {

class ActivityIndicator;
class BusyButton;
class StrengthMeter;

// Gets the account's master key: reads the key-verification record, then either creates the key
// from a new passphrase (first time) or unlocks with the one chosen before (returning). The
// derivation runs on the session's pool while the button turns.
class MasterKeyScreen : public AuthPage
{
    Q_OBJECT

public:
    explicit MasterKeyScreen(session::AppSession& session, QWidget* parent = nullptr);

    keys::MasterKeyState::Kind kind() const { return m_state.kind; }
    bool isBusy() const { return m_busy; }

Q_SIGNALS:
    // A submission started or ended; while it runs the screen decides where to go next.
    void busyChanged(bool busy);
    // Setup or unlock succeeded; `location` is where to go ("/(auth)/recovery?welcomeId=…" or
    // "/journal").
    void finished(const QString& location);

private:
    QCoro::Task<void> load();
    QCoro::Task<void> submit();
    void showState();
    void showPage(QWidget* page);
    void setBusy(bool busy);
    void setError(const QString& error);

    session::AppSession& m_session;
    keys::MasterKeyState m_state;
    bool m_busy = false;

    QVBoxLayout* m_pages;
    QWidget* m_loadingPage;
    QWidget* m_formPage;
    QWidget* m_errorPage;
    ActivityIndicator* m_spinner;
    QLabel* m_title;
    QLabel* m_subtitle;
    QLabel* m_lockNote;
    QLineEdit* m_passphrase;
    StrengthMeter* m_meter;
    QWidget* m_confirmPanel;
    QLineEdit* m_confirmation;
    QLabel* m_error;
    BusyButton* m_button;
    QLabel* m_errorMessage;
};

} // namespace penlet::ui
