/*
 * Runs the two-step e-mail code sign-in on one AuthPage card that holds both the address panel and
 * the code panel; showStep toggles which panel, button and links are visible. send and verify are
 * coroutines that call AuthState and guard the screen with a QPointer across the await. They
 * report failures through setLines. A successful send stores the address in m_sentTo and moves to
 * the code step, and both resend and verify reuse that address. setBusy and refresh disable the
 * buttons while a request runs and until the inputs are usable.
 */
#include "ui/auth/SignInScreen.h"

#include "core/account/AuthMessages.h"
#include "core/account/AuthState.h"
#include "core/shell/Scales.h"
#include "ui/auth/BusyButton.h"
#include "ui/common/Accessibility.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace penlet::ui {

SignInScreen::SignInScreen(account::AuthState& auth, QWidget* parent) : AuthPage(parent), m_auth(auth)
{
    setAccessibleName(QStringLiteral("Sign in"));
    addBrand(56, 30);
    column()->addWidget(
        label(QStringLiteral("Your private journal.\nEncrypted. Offline-first."), Role::Tagline));
    column()->addSpacing(shell::spacing::xs);

    QVBoxLayout* card = nullptr;
    // addCard fills `card` with the card's inner layout, which is used for every row below.
    addCard(card);

    m_emailPanel = new QWidget;
    auto* emailRows = new QVBoxLayout(m_emailPanel);
    emailRows->setContentsMargins(0, 0, 0, 0);
    emailRows->setSpacing(shell::spacing::sm);
    emailRows->addWidget(label(QStringLiteral("Email"), Role::FieldLabel));
    m_email = lineEdit(QStringLiteral("Email"), QStringLiteral("you@example.com"));
    m_email->setInputMethodHints(Qt::ImhEmailCharactersOnly | Qt::ImhNoAutoUppercase |
                                 Qt::ImhNoPredictiveText);
    emailRows->addWidget(m_email);
    card->addWidget(m_emailPanel);

    m_codePanel = new QWidget;
    auto* codeRows = new QVBoxLayout(m_codePanel);
    codeRows->setContentsMargins(0, 0, 0, 0);
    codeRows->setSpacing(shell::spacing::sm + 4);
    m_prompt = label(QString(), Role::Body, QStringLiteral("Code sent to"));
    m_prompt->setAlignment(Qt::AlignHCenter);
    codeRows->addWidget(m_prompt);
    m_code = lineEdit(QStringLiteral("Verification code"), QStringLiteral("000000"));
    m_code->setInputMethodHints(Qt::ImhDigitsOnly | Qt::ImhNoPredictiveText);
    m_code->setAlignment(Qt::AlignHCenter);
    setRole(m_code, Role::CodeField);
    codeRows->addWidget(m_code);
    card->addWidget(m_codePanel);

    // Both lines start empty; setLines alone decides whether either is visible.
    m_error = label(QString(), Role::Error, QStringLiteral("Error"));
    m_info = label(QString(), Role::Info, QStringLiteral("Information"));
    card->addWidget(m_error);
    card->addWidget(m_info);

    m_send = new BusyButton(QStringLiteral("Send code"));
    m_verify = new BusyButton(QStringLiteral("Verify"));
    card->addWidget(m_send);
    card->addWidget(m_verify);

    m_links = new QWidget;
    auto* links = new QHBoxLayout(m_links);
    links->setContentsMargins(0, 0, 0, 0);
    links->setSpacing(shell::spacing::xs);
    m_resend = new QPushButton(QStringLiteral("Resend code"));
    m_different = new QPushButton(QStringLiteral("Use different email"));
    links->addStretch(1);
    for (QPushButton* link : {m_resend, m_different}) {
        link->setAccessibleName(link->text());
        link->setCursor(Qt::PointingHandCursor);
        link->setFlat(true);
        setRole(link, Role::Link);
    }
    links->addWidget(m_resend);
    QLabel* dot = label(QStringLiteral("\u00B7"), Role::Footer);
    // The dot sits between the two links only as a visual divider.
    a11y::setRole(dot, a11y::Role::Separator); // decoration, not a "middle dot" to read out
    links->addWidget(dot);
    links->addWidget(m_different);
    links->addStretch(1);
    card->addWidget(m_links);

    column()->addWidget(
        label(QStringLiteral("Your entries never leave your device without encryption."), Role::Footer));

    // Each edit to the address re-evaluates whether Send is enabled.
    connect(m_email, &QLineEdit::textChanged, this, &SignInScreen::refresh);
    connect(m_email, &QLineEdit::returnPressed, this, [this] { send(m_email->text()); });
    connect(m_send, &QPushButton::clicked, this, [this] { send(m_email->text()); });
    connect(m_code, &QLineEdit::textChanged, this, [this](const QString& typed) {
        // Pasted "12 34-56" becomes "123456", and "789 0123" is capped at "789012". setText then
        // fires the signal again with a value that passes unchanged and reaches refresh.
        const QString digits = codeDigits(typed);
        if (digits != typed) {
            m_code->setText(digits); // re-enters once with the clean value
            return;
        }
        refresh();
    });
    connect(m_code, &QLineEdit::returnPressed, this, [this] { verify(); });
    connect(m_verify, &QPushButton::clicked, this, [this] { verify(); });
    // Resend uses the stored address from the last successful send, not the hidden email field,
    // which may have changed since.
    connect(m_resend, &QPushButton::clicked, this, [this] { send(m_sentTo); });
    connect(m_different, &QPushButton::clicked, this, [this] {
        // The email field keeps its text, so the user can correct it instead of retyping.
        m_code->clear();
        setLines({}, {});
        showStep(Step::EnterEmail);
    });

    // The screen starts on the address step with both message lines hidden.
    setLines({}, {});
    showStep(Step::EnterEmail);
}

QString SignInScreen::codeDigits(const QString& typed)
{
    // Only ASCII 0–9 count, so digits from other scripts are dropped. After six digits, the rest
    // of the input is scanned but ignored.
    QString digits;
    for (const QChar ch : typed)
        if (ch >= u'0' && ch <= u'9' && digits.size() < 6)
            digits.append(ch);
    return digits;
}

void SignInScreen::showStep(Step step)
{
    m_step = step;
    const bool code = step == Step::EnterCode;
    m_emailPanel->setVisible(!code);
    m_send->setVisible(!code);
    m_codePanel->setVisible(code);
    m_verify->setVisible(code);
    m_links->setVisible(code);
    // The prompt is rebuilt from m_sentTo on every step change; on the email step it sits in the
    // hidden panel.
    m_prompt->setText(QStringLiteral("Enter the 6-digit code sent to\n") + m_sentTo);
    // Focus goes to the input of whichever step is now shown.
    focusWhenShown(code ? m_code : m_email);
    refresh();
}

void SignInScreen::setBusy(bool busy)
{
    m_busy = busy;
    // Only the button of the current step shows as busy; the other one is hidden anyway.
    m_send->setBusy(busy && m_step == Step::EnterEmail);
    m_verify->setBusy(busy && m_step == Step::EnterCode);
    refresh();
}

void SignInScreen::setLines(const QString& error, const QString& info)
{
    m_error->setText(error);
    m_info->setText(info);
    m_error->setVisible(!error.isEmpty());
    // The information line gives way to an error.
    m_info->setVisible(!info.isEmpty() && error.isEmpty());
}

void SignInScreen::refresh()
{
    // Send needs a non-blank address. Verify needs exactly six characters, which after codeDigits
    // means six digits. Every action is off while a request runs.
    m_send->setEnabled(!m_busy && !m_email->text().trimmed().isEmpty());
    m_verify->setEnabled(!m_busy && m_code->text().size() == 6);
    m_resend->setEnabled(!m_busy);
    m_different->setEnabled(!m_busy);
}

QCoro::Task<void> SignInScreen::send(QString address)
{
    // A blank address, such as Return in an empty field, returns before anything turns busy.
    const QString trimmed = address.trimmed();
    if (trimmed.isEmpty())
        co_return;
    // Taken before the await so the code after it can tell whether the screen still exists.
    QPointer<SignInScreen> self(this);
    setBusy(true);
    setLines({}, {});
    auto requesting = m_auth.requestOtp(trimmed);
    const std::optional<sync::BackendError> error = co_await requesting;
    // If the screen was destroyed while waiting, no member may be touched, so the task just ends.
    if (!self)
        co_return;
    if (error) {
        // The failure text combines the backend's readable message with its status.
        setLines(account::sendFailureMessage(sync::readableMessage(*error), error->status), {});
    } else {
        // The trimmed address is stored for resend and verify. The info line is set after showStep
        // so it appears on the code step.
        m_sentTo = trimmed;
        m_code->clear();
        showStep(Step::EnterCode);
        setLines({}, QStringLiteral("We sent a 6-digit code to %1.").arg(trimmed));
    }
    // The busy state ends on both paths, which re-enables the buttons that fit the new step.
    setBusy(false);
}

QCoro::Task<void> SignInScreen::verify()
{
    // Six characters are required, the same rule that enables Verify, so Return on a short code
    // does nothing.
    const QString code = m_code->text().trimmed();
    if (code.size() != 6)
        co_return;
    QPointer<SignInScreen> self(this);
    setBusy(true);
    setLines({}, {});
    auto verifying = m_auth.verifyOtp(m_sentTo, code);
    const std::optional<sync::BackendError> error = co_await verifying;
    if (!self)
        co_return;
    // Success needs nothing more here: the new session arrives as an auth event.
    if (error)
        setLines(account::verifyFailureMessage(sync::readableMessage(*error)), {});
    // Runs on success too, so the buttons do not stay disabled while the new session is being
    // handled.
    setBusy(false);
}

} // namespace penlet::ui
