/*
 * Builds a screen holding three pages (a loading spinner, the master-key form and a dead-end error
 * page) and shows exactly one of them according to m_state.kind. The constructor builds all three,
 * runs showState once for the initial state and then starts load(), which fetches the stored key
 * state and calls showState() again. The form serves two variants: first time (meter, confirmation
 * field, Continue) and returning (lock note, Unlock). submit() sends both fields to
 * keys::submitMasterKey, keeps the screen busy while that runs, and on success empties the fields
 * and emits finished with the next location. Both coroutines re-check a QPointer after awaiting,
 * because the screen may be deleted meanwhile.
 */
#include "ui/auth/MasterKeyScreen.h"

#include "core/crypto/PassphrasePolicy.h"
#include "core/session/AppSession.h"
#include "core/shell/Scales.h"
#include "ui/auth/ActivityIndicator.h"
#include "ui/auth/BusyButton.h"
#include "ui/auth/StrengthMeter.h"
#include "ui/auth/WarningBox.h"
#include "ui/brand/PenletIcon.h"

#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QVBoxLayout>

namespace penlet::ui {

namespace {

QLineEdit* masked(QLineEdit* edit)
{
    // Password echo hides the characters. The input-method hints ask on-screen keyboards and IMEs
    // not to predict, capitalise or learn the text.
    edit->setEchoMode(QLineEdit::Password);
    edit->setInputMethodHints(Qt::ImhHiddenText | Qt::ImhSensitiveData | Qt::ImhNoAutoUppercase |
                              Qt::ImhNoPredictiveText);
    return edit;
}

} // namespace

MasterKeyScreen::MasterKeyScreen(penlet::session::AppSession& session, QWidget* parent)
    : AuthPage(parent), m_session(session)
{
    setAccessibleName(QStringLiteral("Master key"));
    // Only the shown page counts for the size, so each state sits centred at its own height.
    auto* holder = new QWidget;
    // This is a plain box layout rather than a stack. showPage hides the pages that are not
    // current, and a hidden widget takes no room here.
    m_pages = new QVBoxLayout(holder);
    m_pages->setContentsMargins(0, 0, 0, 0);
    column()->addWidget(holder);

    // Loading: a centred indicator.
    m_loadingPage = new QWidget;
    auto* loading = new QVBoxLayout(m_loadingPage);
    m_spinner = new ActivityIndicator(32);
    loading->addStretch(1);
    loading->addWidget(m_spinner, 0, Qt::AlignCenter);
    loading->addStretch(1);
    m_pages->addWidget(m_loadingPage);

    // The form, in its creation or unlock variant.
    m_formPage = new QWidget;
    auto* form = new QVBoxLayout(m_formPage);
    form->setContentsMargins(0, 0, 0, 0);
    form->setSpacing(shell::spacing::md);
    // mark() registers the icon with the page so it is recoloured on theme changes. The error page
    // gets its own second icon, because a widget can sit in only one layout.
    form->addWidget(mark(48), 0, Qt::AlignHCenter);
    m_title = label(QString(), Role::Title);
    m_subtitle = label(QString(), Role::Subtitle);
    form->addWidget(m_title);
    form->addWidget(m_subtitle);

    auto* card = new QFrame;
    card->setObjectName(QStringLiteral("authCard"));
    setRole(card, Role::Card);
    auto* rows = new QVBoxLayout(card);
    rows->setContentsMargins(shell::spacing::lg, shell::spacing::lg, shell::spacing::lg, shell::spacing::lg);
    rows->setSpacing(shell::spacing::sm + 2);
    // The desktop app does not lock by itself: it stays unlocked, across restarts too, until the
    // user signs out. Say so rather than promise a lock that never comes.
    m_lockNote = label(QStringLiteral("On this computer Penlet stays unlocked, also after a restart, until you "
                                      "sign out. Lock your computer when you step away."),
                       Role::Body, QStringLiteral("Lock note"));
    rows->addWidget(m_lockNote);
    rows->addWidget(
        new WarningBox(QStringLiteral("Important"),
                       QStringLiteral("If you lose your master key, your data cannot be recovered. We never "
                                      "store your master key - not on our servers, not anywhere.")));
    rows->addSpacing(shell::spacing::xs);
    rows->addWidget(label(QStringLiteral("Master key"), Role::FieldLabel));
    // lineEdit() registers the field for restyling under the given accessible name, and masked()
    // then hides what is typed.
    m_passphrase = masked(lineEdit(QStringLiteral("Master key"), QString()));
    rows->addWidget(m_passphrase);
    m_meter = new StrengthMeter;
    rows->addWidget(m_meter);
    // Its place is kept while it is hidden, so the card does not move as the first key is typed.
    QSizePolicy keepPlace = m_meter->sizePolicy();
    keepPlace.setRetainSizeWhenHidden(true);
    m_meter->setSizePolicy(keepPlace);

    m_confirmPanel = new QWidget;
    auto* confirm = new QVBoxLayout(m_confirmPanel);
    confirm->setContentsMargins(0, shell::spacing::xs, 0, 0);
    confirm->setSpacing(shell::spacing::sm + 2);
    confirm->addWidget(label(QStringLiteral("Confirm master key"), Role::FieldLabel));
    m_confirmation =
        masked(lineEdit(QStringLiteral("Confirm master key"), QStringLiteral("Re-enter your master key")));
    confirm->addWidget(m_confirmation);
    rows->addWidget(m_confirmPanel);

    m_error = label(QString(), Role::Error, QStringLiteral("Error"));
    m_error->hide();
    // One line is kept for the error, so showing and clearing it does not move the card.
    QSizePolicy errorPlace = m_error->sizePolicy();
    errorPlace.setRetainSizeWhenHidden(true);
    m_error->setSizePolicy(errorPlace);
    m_error->setMinimumHeight(m_error->fontMetrics().lineSpacing());
    rows->addWidget(m_error);
    m_button = new BusyButton(QStringLiteral("Continue"));
    rows->addSpacing(shell::spacing::xs);
    rows->addWidget(m_button);
    form->addWidget(card);
    form->addWidget(label(QStringLiteral("Your master key never leaves this device."), Role::Footer));
    m_pages->addWidget(m_formPage);

    // Error: no way forward on this screen.
    m_errorPage = new QWidget;
    auto* error = new QVBoxLayout(m_errorPage);
    error->setContentsMargins(0, 0, 0, 0);
    error->setSpacing(shell::spacing::md);
    error->addWidget(mark(48), 0, Qt::AlignHCenter);
    error->addWidget(label(QStringLiteral("Cannot continue"), Role::Title));
    m_errorMessage = label(QString(), Role::Subtitle, QStringLiteral("Error"));
    error->addWidget(m_errorMessage);
    m_pages->addWidget(m_errorPage);

    // textChanged also fires on programmatic changes, so the clear() after a successful submit
    // hides the meter again. In the returning variant the meter stays hidden whatever is typed.
    connect(m_passphrase, &QLineEdit::textChanged, this, [this](const QString& text) {
        const bool firstTime = m_state.kind == keys::MasterKeyState::Kind::FirstTime;
        m_meter->setVisible(firstTime && !text.isEmpty());
        if (firstTime && !text.isEmpty())
            m_meter->setVerdict(crypto::validatePassphrasePolicy(text));
        // The verdict under the field is what a screen reader tells about the field.
        m_passphrase->setAccessibleDescription(m_meter->isVisible() ? m_meter->verdictText() : QString());
    });
    // A message goes as soon as the user changes what it is about.
    for (QLineEdit* field : {m_passphrase, m_confirmation})
        connect(field, &QLineEdit::textEdited, this, [this] { setError({}); });
    // In the first-time variant, Return moves on to the confirmation field rather than submitting
    // half a form. In the returning variant it submits. The m_busy check stops a second derivation
    // from starting while one runs.
    connect(m_passphrase, &QLineEdit::returnPressed, this, [this] {
        if (m_confirmPanel->isVisible())
            m_confirmation->setFocus();
        else if (!m_busy)
            submit();
    });
    // Return in the confirmation field submits, since it is the last field.
    connect(m_confirmation, &QLineEdit::returnPressed, this, [this] {
        if (!m_busy)
            submit();
    });
    // BusyButton already swallows presses while busy, but clicked can still come from
    // QAbstractButton::click(), so the screen's own flag is checked too.
    connect(m_button, &QPushButton::clicked, this, [this] {
        if (!m_busy)
            submit();
    });

    // Running showState first gives the screen a valid page before the asynchronous read finishes.
    showState();
    load();
}

QCoro::Task<void> MasterKeyScreen::load()
{
    // After the co_await, members may be touched only if this pointer is still set.
    QPointer<MasterKeyScreen> self(this);
    auto loading =
        keys::loadMasterKeyState(m_session.keyRecords, m_session.app.userId().value_or(QString()));
    keys::MasterKeyState state = co_await loading;
    if (!self)
        co_return;
    m_state = std::move(state);
    showState();
}

void MasterKeyScreen::showState()
{
    using Kind = keys::MasterKeyState::Kind;
    // Loading and Error return early with their own page. Only the two form variants fall through
    // to the set-up below.
    switch (m_state.kind) {
    case Kind::Loading:
        showPage(m_loadingPage);
        return;
    case Kind::Error:
        m_errorMessage->setText(m_state.message);
        showPage(m_errorPage);
        return;
    case Kind::FirstTime:
    case Kind::Returning:
        break;
    }
    const bool firstTime = m_state.kind == Kind::FirstTime;
    m_title->setText(firstTime ? QStringLiteral("Create your master key")
                               : QStringLiteral("Enter your master key"));
    m_subtitle->setText(
        firstTime ? QStringLiteral(
                        "Choose a strong, memorable passphrase. It will be used to encrypt all your notes.")
                  : QStringLiteral("Enter the master key you chose when you first set up Penlet."));
    // The lock note applies only to unlocking, so it is hidden while creating a key.
    m_lockNote->setVisible(!firstTime);
    m_passphrase->setPlaceholderText(firstTime ? QStringLiteral("At least 12 characters with mixed types")
                                               : QStringLiteral("Enter your master key"));
    m_confirmPanel->setVisible(firstTime);
    // This check covers a switch into the first-time variant when the field already holds text.
    m_meter->setVisible(firstTime && !m_passphrase->text().isEmpty());
    // The meter's place is kept only where a meter can show.
    QSizePolicy meterPlace = m_meter->sizePolicy();
    // In the returning variant, the hidden meter gives up its space so no empty gap sits under the
    // field.
    meterPlace.setRetainSizeWhenHidden(firstTime);
    m_meter->setSizePolicy(meterPlace);
    m_button->setText(firstTime ? QStringLiteral("Continue") : QStringLiteral("Unlock"));
    // BusyButton takes its accessible name from the label only at construction, so the name must
    // be updated with the new text.
    m_button->setAccessibleName(m_button->text());
    showPage(m_formPage);
    // The screen may still be hidden here, so the focus is applied when it is shown.
    focusWhenShown(m_passphrase);
}

void MasterKeyScreen::showPage(QWidget* page)
{
    // Only the given page stays visible. Passing a widget that is not one of the three hides all
    // of them.
    for (QWidget* each : {m_loadingPage, m_formPage, m_errorPage})
        each->setVisible(each == page);
}

void MasterKeyScreen::setBusy(bool busy)
{
    // The screen's own flag gates submit(). The button's flag only drives its painting and press
    // blocking. busyChanged lets the owner react as well.
    m_busy = busy;
    m_button->setBusy(busy);
    Q_EMIT busyChanged(busy);
}

void MasterKeyScreen::setError(const QString& error)
{
    m_error->setText(error);
    m_error->setVisible(!error.isEmpty());
}

QCoro::Task<void> MasterKeyScreen::submit()
{
    QPointer<MasterKeyScreen> self(this);
    // An earlier message is removed before the new attempt starts.
    setError({});
    setBusy(true);
    // The confirmation text is sent in both variants. In the returning variant its panel is
    // hidden, so it holds whatever was left there.
    auto submitting = keys::submitMasterKey(m_session.masterKeyContext(), m_state, m_passphrase->text(),
                                            m_confirmation->text());
    const keys::MasterKeySubmitResult result = co_await submitting;
    if (!self)
        co_return;
    if (result.error) {
        // Both fields stay as typed. A refusal the meter already shows under the field is not
        // repeated above the button; the focus goes to the field a message is about.
        using Field = keys::MasterKeySubmitResult::Field;
        const QString error = *result.error;
        // For example, if the passphrase field is refused with exactly the verdict text the
        // visible meter already shows, the error label stays empty.
        const bool shownByMeter = result.errorField == Field::Passphrase && m_meter->isVisible() &&
                                  error == m_meter->verdictText();
        setError(shownByMeter ? QString() : error);
        if (result.errorField == Field::Confirmation)
            m_confirmation->setFocus();
        else if (result.errorField == Field::Passphrase)
            m_passphrase->setFocus();
        // On failure the screen simply becomes usable again with the fields untouched.
        setBusy(false);
        co_return;
    }
    // Clearing before the emit means the passphrase no longer sits in the widgets when the next
    // screen takes over. The clears also hide the meter through textChanged.
    m_passphrase->clear();
    m_confirmation->clear();
    const QString location = result.location;
    Q_EMIT finished(location);
    // A slot connected to finished may delete the screen, so self is checked again before setBusy
    // touches any member.
    if (self)
        setBusy(false);
}

} // namespace penlet::ui
