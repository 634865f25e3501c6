/*
 * Shows a modal card that checks the master passphrase through a coroutine the caller supplies.
 * open() creates and shows the card, then focuses the field one event-loop turn later. Return or
 * "Show phrase" calls submit(), which hands a separate copy of the text to runCheck. While the
 * check is awaited, setChecking makes the field read-only, disables Cancel and makes dismiss() do
 * nothing. An error shows its message and selects the text for retyping, success emits `verified`
 * and closes the card, and the destructor wipes the field's text.
 */
#include "ui/settings/PassphrasePrompt.h"

#include "core/common/Error.h"
#include "core/crypto/WipeBytes.h"
#include "ui/auth/BusyButton.h"
#include "ui/common/FormCard.h"
#include "ui/theme/ThemeService.h"

#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QTimer>

using namespace Qt::StringLiterals;

namespace penlet::ui::settings {

namespace {
constexpr int CARD_MAX_WIDTH = 420;
}

PassphrasePrompt* PassphrasePrompt::open(QWidget* window, Check check)
{
    auto* prompt = new PassphrasePrompt(window, std::move(check));
    prompt->show();
    prompt->raise();
    // Focused on the next frame, once the card is on screen.
    QPointer<PassphrasePrompt> guard(prompt);
    QTimer::singleShot(0, prompt, [guard] {
        if (guard)
            guard->m_field->setFocus(Qt::OtherFocusReason);
    });
    return prompt;
}

PassphrasePrompt::PassphrasePrompt(QWidget* window, Check check)
    : ModalCard(window, u"Close dialog"_s), m_check(std::move(check)),
      m_title(new QLabel(u"Show recovery phrase"_s, panel())),
      m_message(new QLabel(u"Enter your master key to show your recovery phrase."_s, panel())),
      m_field(new QLineEdit(panel())), m_error(new QLabel(panel())),
      m_cancel(new BusyButton(u"Cancel"_s, BusyButton::Kind::Secondary, panel())),
      m_show(new BusyButton(u"Show phrase"_s, BusyButton::Kind::Primary, panel()))
{
    panel()->setObjectName(u"passphrasePromptCard"_s);
    m_field->setAccessibleName(u"Master key"_s);
    m_field->setPlaceholderText(u"Enter your master key"_s);
    m_field->setEchoMode(QLineEdit::Password);
    m_field->setInputMethodHints(Qt::ImhHiddenText | Qt::ImhSensitiveData | Qt::ImhNoAutoUppercase |
                                 Qt::ImhNoPredictiveText);
    // The message is the label's own text, so a screen reader reads it.
    m_error->setObjectName(u"Error"_s);
    form().build({m_cancel, m_show});

    // Any edit clears the old error, which hides the line and lays the card out again.
    connect(m_field, &QLineEdit::textEdited, this, [this] { showError({}); });
    connect(m_field, &QLineEdit::returnPressed, this, &PassphrasePrompt::submit);
    connect(m_cancel, &QPushButton::clicked, this, &PassphrasePrompt::dismiss);
    connect(m_show, &QPushButton::clicked, this, &PassphrasePrompt::submit);
    if (ThemeService* theme = ThemeService::current())
        connect(theme, &ThemeService::themeChanged, this, &PassphrasePrompt::restyle);
    restyle();
    placePanel();
}

PassphrasePrompt::~PassphrasePrompt()
{
    // The text shares the field's own buffer, so this wipes what was typed, not a copy of it.
    QString typed = m_field->text();
    crypto::wipeText(&typed);
    m_field->clear();
}

void PassphrasePrompt::restyle()
{
    form().restyle();
}

QString PassphrasePrompt::errorText() const
{
    // A hidden label reports empty, whatever text it still holds.
    return m_error->isHidden() ? QString() : m_error->text();
}

void PassphrasePrompt::showError(const QString& message)
{
    m_error->setText(message);
    // An empty message hides the line, and placePanel lays the card out again with or without it.
    m_error->setVisible(!message.isEmpty());
    placePanel();
}

void PassphrasePrompt::submit()
{
    // A second Return or click while a check runs is dropped, so only one check is in flight.
    if (m_checking)
        return;
    // A copy of its own, wiped once checked; the field keeps what was typed for another try.
    const QString typed = m_field->text();
    // Building from the raw characters allocates new storage instead of sharing the field's
    // implicitly shared data, so wiping the coroutine's copy leaves the field untouched.
    runCheck(QString(typed.constData(), typed.size()));
}

QCoro::Task<void> PassphrasePrompt::runCheck(QString passphrase)
{
    // Taken before the first await, because the card may be deleted while the check is pending.
    QPointer<PassphrasePrompt> self(this);
    setChecking(true);
    std::optional<QString> error;
    try {
        // Both the call that starts the check and the await are inside the try, so an exception
        // from either lands in the same catch.
        auto checking = m_check(passphrase);
        error = co_await checking;
    } catch (const std::exception& e) {
        const QString message = errorMessage(e);
        // An exception without a message still becomes an error text, so a throw is never taken as
        // success.
        error = message.isEmpty() ? u"Something went wrong."_s : message;
    }
    // Wiped on every path and before the deleted-card test, so the copy goes even when the card is
    // already gone.
    crypto::wipeText(&passphrase);
    if (!self)
        co_return;
    setChecking(false);
    if (error) {
        showError(*error);
        // Focus and a full selection let the user type over the rejected text at once.
        m_field->setFocus(Qt::OtherFocusReason);
        m_field->selectAll();
        co_return;
    }
    Q_EMIT verified();
    // `verified` is emitted before close(), so its receivers run while the card is still open.
    close();
}

void PassphrasePrompt::setChecking(bool checking)
{
    m_checking = checking;
    m_field->setReadOnly(checking);
    m_cancel->setEnabled(!checking);
    m_show->setBusy(checking);
}

void PassphrasePrompt::dismiss()
{
    // Doing nothing while checking keeps the card in place until the check answers.
    if (!m_checking)
        close();
}

void PassphrasePrompt::placePanel()
{
    // The card's width is capped at CARD_MAX_WIDTH, 420.
    form().place(*this, CARD_MAX_WIDTH);
}

} // namespace penlet::ui::settings
