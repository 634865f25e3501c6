/*
 * Runs the rename dialog. open builds it, shows it, animates it in and focuses the name field on
 * the next event-loop turn. submit checks the trimmed text and passes a valid new name to the
 * caller's Submit coroutine through save. While that coroutine runs, setSaving locks the field and
 * both buttons, and closeDialog refuses to close, so the backdrop, Cancel and outside callers all
 * wait for the save to finish. Errors from validation or from the coroutine appear under the field
 * and are cleared by the next edit.
 */
#include "ui/navigation/TagRenameDialog.h"

#include "core/common/Error.h"
#include "core/store/TagText.h"
#include "ui/auth/BusyButton.h"
#include "ui/common/FormCard.h"
#include "ui/theme/ThemeService.h"

#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPropertyAnimation>
#include <QTimer>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace penlet::ui {

namespace {
// Widest the card may grow; form().place fits it to the window below this.
constexpr int CARD_MAX_WIDTH = 420;
}

// Example: 1 gives "Updates 1 note." and 3 gives "Updates 3 notes."
QString TagRenameDialog::countLine(qint64 entryCount)
{
    if (entryCount == 0)
        return u"No notes are currently using this tag."_s;
    return u"Updates %1 %2."_s.arg(entryCount).arg(entryCount == 1 ? u"note"_s : u"notes"_s);
}

TagRenameDialog* TagRenameDialog::open(QWidget* window, const QString& initialName, qint64 entryCount,
                                       Submit submit)
{
    // The constructor is private, so open is the only way to create the dialog; it is parented to
    // the window.
    auto* dialog = new TagRenameDialog(window, initialName, entryCount, std::move(submit));
    dialog->show();
    dialog->raise();
    dialog->animateIn();
    // Focused on the next frame, with the whole name selected for typing over.
    QPointer<TagRenameDialog> guard(dialog);
    QTimer::singleShot(0, dialog, [guard] {
        if (!guard)
            return;
        guard->m_field->setFocus(Qt::OtherFocusReason);
        guard->m_field->selectAll();
    });
    return dialog;
}

TagRenameDialog::TagRenameDialog(QWidget* window, const QString& initialName, qint64 entryCount,
                                 Submit submit)
    : ModalCard(window, u"Close dialog"_s), m_initialName(initialName), m_submit(std::move(submit)),
      m_card(panel()), m_title(new QLabel(u"Rename tag"_s, m_card)),
      m_count(new QLabel(countLine(entryCount), m_card)), m_field(new QLineEdit(initialName, m_card)),
      m_error(new QLabel(m_card)), m_cancel(new BusyButton(u"Cancel"_s, BusyButton::Kind::Secondary, m_card)),
      m_save(new BusyButton(u"Save"_s, BusyButton::Kind::Primary, m_card))
{
    m_card->setObjectName(u"tagRenameCard"_s);
    m_field->setAccessibleName(u"New tag name"_s);
    m_field->setPlaceholderText(u"new-tag-name"_s);
    // Lays out the title, count line, field and error label from form(), with Cancel and Save
    // below.
    form().build({m_cancel, m_save});

    // Any edit hides an error left from an earlier submit.
    connect(m_field, &QLineEdit::textEdited, this, [this] { showError({}); });
    // Enter in the field and the Save button both go through submit.
    connect(m_field, &QLineEdit::returnPressed, this, &TagRenameDialog::submit);
    connect(m_cancel, &QPushButton::clicked, this, &TagRenameDialog::closeDialog);
    connect(m_save, &QPushButton::clicked, this, &TagRenameDialog::submit);
    if (ThemeService* theme = ThemeService::current())
        connect(theme, &ThemeService::themeChanged, this, &TagRenameDialog::restyle);
    // Styled and placed once here, so the card already has its final geometry when animateIn reads
    // it.
    restyle();
    placeCard();
}

void TagRenameDialog::restyle()
{
    form().restyle();
}

QString TagRenameDialog::errorText() const
{
    // A hidden label counts as no error, even if it still holds text.
    return m_error->isHidden() ? QString() : m_error->text();
}

void TagRenameDialog::showError(const QString& message)
{
    m_error->setText(message);
    m_error->setVisible(!message.isEmpty());
    // The card is placed again because showing or hiding the error line changes its height.
    placeCard();
}

void TagRenameDialog::submit()
{
    // Enter pressed during a save is ignored.
    if (m_saving)
        return;
    const QString name = m_field->text().trimmed();
    // The trimmed text is compared with the untrimmed initial name: with "work" as the initial
    // name, typing " work " closes without calling Submit.
    if (name == m_initialName) {
        closeDialog();
        return;
    }
    const store::TagNameCheck check = store::validateTagName(name);
    if (!check.ok) {
        // An invalid result with no reason gives an empty message, which leaves the error line
        // hidden.
        showError(check.reason.value_or(QString()));
        return;
    }
    save(name);
}

QCoro::Task<void> TagRenameDialog::save(QString name)
{
    // The dialog may be closed and deleted while Submit is awaited.
    QPointer<TagRenameDialog> self(this);
    setSaving(true);
    try {
        auto saving = m_submit(name);
        co_await saving;
    } catch (const std::exception& e) {
        if (!self)
            co_return;
        // Leaving the saving state lets the user edit the name and try again.
        setSaving(false);
        showError(errorMessage(e));
        co_return;
    }
    if (!self)
        co_return;
    // This must come before closeDialog, which refuses to close while saving.
    setSaving(false);
    closeDialog();
}

void TagRenameDialog::setSaving(bool saving)
{
    m_saving = saving;
    m_field->setReadOnly(saving);
    m_cancel->setEnabled(!saving);
    m_save->setEnabled(!saving);
    m_save->setBusy(saving);
}

void TagRenameDialog::closeDialog()
{
    if (m_saving)
        return;
    // closed is emitted before close(), while the dialog still exists.
    Q_EMIT closed();
    close();
}

void TagRenameDialog::placeCard()
{
    form().place(*this, CARD_MAX_WIDTH);
}

void TagRenameDialog::animateIn()
{
    // Fades in over 160 ms while the card springs from 0.96 to full size.
    auto* effect = new QGraphicsOpacityEffect(m_card);
    m_card->setGraphicsEffect(effect);
    auto* fade = new QPropertyAnimation(effect, "opacity", this);
    fade->setDuration(160);
    fade->setStartValue(0.0);
    fade->setEndValue(1.0);
    // Once faded in, the effect is removed so the card paints directly.
    connect(fade, &QAbstractAnimation::finished, m_card,
            [card = m_card] { card->setGraphicsEffect(nullptr); });
    fade->start(QAbstractAnimation::DeleteWhenStopped);
    const QRect end = m_card->geometry();
    // Example: a 420×300 card starts at 403×288 around the same centre and grows back,
    // overshooting slightly on OutBack.
    const QSize small(qRound(end.width() * 0.96), qRound(end.height() * 0.96));
    auto* grow = new QPropertyAnimation(m_card, "geometry", this);
    grow->setDuration(260);
    grow->setEasingCurve(QEasingCurve::OutBack);
    grow->setStartValue(QRect(end.center() - QPoint(small.width() / 2, small.height() / 2), small));
    grow->setEndValue(end);
    grow->start(QAbstractAnimation::DeleteWhenStopped);
}

} // namespace penlet::ui
