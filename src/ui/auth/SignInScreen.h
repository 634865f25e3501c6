#pragma once

#include "ui/auth/AuthPage.h"

#include <QCoroTask>

class QLabel;
class QLineEdit;
class QPushButton;

namespace penlet::account {
class AuthState;
}

namespace penlet::ui {

class BusyButton;

// Sign-in with an e-mailed six-digit code, in two steps: the address ("Send code"), then the code
// ("Verify", "Resend code", "Use different email"). A verified code brings a new session; the
// route rules move on from there.
class SignInScreen : public AuthPage
{
    Q_OBJECT

public:
    enum class Step { EnterEmail, EnterCode };

    explicit SignInScreen(account::AuthState& auth, QWidget* parent = nullptr);

    Step step() const { return m_step; }
    bool isBusy() const { return m_busy; }

    // Keeps only the digits of `typed`, at most six.
    static QString codeDigits(const QString& typed);

private:
    QCoro::Task<void> send(QString address);
    QCoro::Task<void> verify();
    void showStep(Step step);
    void setBusy(bool busy);
    void setLines(const QString& error, const QString& info);
    void refresh();

    account::AuthState& m_auth;
    Step m_step = Step::EnterEmail;
    QString m_sentTo;
    bool m_busy = false;

    QWidget* m_emailPanel;
    QLineEdit* m_email;
    QWidget* m_codePanel;
    QLabel* m_prompt;
    QLineEdit* m_code;
    QLabel* m_error;
    QLabel* m_info;
    BusyButton* m_send;
    BusyButton* m_verify;
    QWidget* m_links;
    QPushButton* m_resend;
    QPushButton* m_different;
};

} // namespace penlet::ui
