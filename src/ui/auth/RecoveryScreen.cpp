/*
 * Builds the two-stage recovery phrase screen on an AuthPage column. The reveal stage holds the
 * phrase box and a reveal button; once the phrase is revealed, it also shows copy, download and a
 * finishing button. In the confirm stage the user pastes the phrase back. Both stages sit in one
 * vertical layout, and showStage makes one visible and moves focus to match. The phrase stays in
 * m_phrase until confirm or the destructor wipes it; confirm also emits confirmed with the route
 * to open. In the ShowAgain form the finishing button emits closeRequested instead, so the confirm
 * stage is never entered there.
 */
#include "ui/auth/RecoveryScreen.h"

#include "core/crypto/WipeBytes.h"
#include "core/shell/Location.h"
#include "core/shell/Scales.h"
#include "ui/auth/BusyButton.h"
#include "ui/auth/PhraseBox.h"
#include "ui/auth/WarningBox.h"
#include "ui/brand/PenletIcon.h"
#include "ui/common/Accessibility.h"
#include "ui/common/SaveFileDialog.h"

#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFrame>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QSaveFile>
#include <QTimer>
#include <QVBoxLayout>

namespace penlet::ui {

// The public first-time form delegates to the private constructor with Mode::FirstTime.
RecoveryScreen::RecoveryScreen(const QString& phrase, const QString& welcomeId, QWidget* parent)
    : RecoveryScreen(Mode::FirstTime, phrase, welcomeId, parent)
{
}

RecoveryScreen* RecoveryScreen::showAgain(const QString& phrase, QWidget* parent)
{
    // Built with no welcome note, because only the ShowAgain path runs here and it never computes
    // a route. The caller owns the result unless a parent is given.
    return new RecoveryScreen(Mode::ShowAgain, phrase, QString(), parent);
}

RecoveryScreen::RecoveryScreen(Mode mode, const QString& phrase, const QString& welcomeId, QWidget* parent)
    : AuthPage(parent), m_mode(mode), m_phrase(phrase), m_welcomeId(welcomeId)
{
    setAccessibleName(QStringLiteral("Recovery phrase"));
    column()->addWidget(mark(48), 0, Qt::AlignHCenter);
    // Only the shown stage counts for the size, so each sits centred at its own height.
    auto* holder = new QWidget;
    m_stages = new QVBoxLayout(holder);
    m_stages->setContentsMargins(0, 0, 0, 0);
    column()->addWidget(holder);
    column()->addWidget(
        label(QStringLiteral("Your recovery phrase never leaves this device."), Role::Footer));

    // Makes a styled card and hands its inner layout back through the reference, so the caller can
    // place the card and then fill it. Whatever pointer was passed in is overwritten.
    const auto newCard = [this](QVBoxLayout*& rows) {
        auto* card = new QFrame;
        card->setObjectName(QStringLiteral("authCard"));
        setRole(card, Role::Card);
        rows = new QVBoxLayout(card);
        rows->setContentsMargins(shell::spacing::lg, shell::spacing::lg, shell::spacing::lg,
                                 shell::spacing::lg);
        rows->setSpacing(shell::spacing::sm + 4);
        return card;
    };

    // Reveal stage.
    m_revealPage = new QWidget;
    auto* reveal = new QVBoxLayout(m_revealPage);
    reveal->setContentsMargins(0, 0, 0, 0);
    reveal->setSpacing(shell::spacing::md);
    reveal->addWidget(label(QStringLiteral("Save your recovery phrase"), Role::Title));
    reveal->addWidget(label(
        QStringLiteral("This is the only way to recover your account if you lose every device. We never "
                       "store it. We cannot help if it's lost."),
        Role::Subtitle));
    // Stays null until newCard fills it on the next line; it must not be used before that call.
    QVBoxLayout* revealRows = nullptr;
    reveal->addWidget(newCard(revealRows));
    revealRows->addWidget(
        new WarningBox(QStringLiteral("Save it offline"),
                       QStringLiteral("Write it on paper, store it in a password manager, or keep it in "
                                      "another device you control. Anyone who has this phrase can read "
                                      "your notes.")));
    // The box gets the phrase now but keeps it hidden until reveal() sets it revealed.
    m_box = new PhraseBox;
    m_box->setPhrase(m_phrase);
    revealRows->addWidget(m_box);
    m_reveal = new BusyButton(QStringLiteral("Reveal phrase"));
    revealRows->addWidget(m_reveal);

    // Copy, download and the finishing button sit in one hidden group that reveal() shows, so they
    // are offered only after the phrase is visible.
    m_revealedActions = new QWidget;
    auto* actions = new QVBoxLayout(m_revealedActions);
    actions->setContentsMargins(0, 0, 0, 0);
    actions->setSpacing(shell::spacing::sm + 4);
    auto* tools = new QHBoxLayout;
    tools->setSpacing(shell::spacing::sm);
    auto* copyButton = new BusyButton(QStringLiteral("Copy"), BusyButton::Kind::Secondary);
    auto* downloadButton = new BusyButton(QStringLiteral("Download .txt"), BusyButton::Kind::Secondary);
    tools->addWidget(copyButton);
    tools->addWidget(downloadButton);
    actions->addLayout(tools);
    // Empty and hidden until flashStatus sets it; the timer in flashStatus hides it again.
    m_status = label(QString(), Role::Status, QStringLiteral("Status"));
    m_status->setAlignment(Qt::AlignHCenter);
    m_status->hide();
    actions->addWidget(m_status);
    // Where the downloaded file went, for as long as the screen shows.
    m_savedTo = label(QString(), Role::Footer, QStringLiteral("Saved to"));
    m_savedTo->hide();
    actions->addWidget(m_savedTo);
    // Shown again, the phrase was confirmed long ago: the screen only closes.
    auto* saved = new BusyButton(mode == Mode::ShowAgain ? QStringLiteral("Done")
                                                         : QStringLiteral("I've saved it offline"));
    actions->addWidget(saved);
    // The group goes inside the reveal card, under the reveal button that it replaces once shown.
    revealRows->addWidget(m_revealedActions);
    m_revealedActions->hide();
    m_stages->addWidget(m_revealPage);

    // Confirm stage.
    m_confirmPage = new QWidget;
    auto* confirmColumn = new QVBoxLayout(m_confirmPage);
    confirmColumn->setContentsMargins(0, 0, 0, 0);
    confirmColumn->setSpacing(shell::spacing::md);
    confirmColumn->addWidget(label(QStringLiteral("Confirm you've saved it"), Role::Title));
    confirmColumn->addWidget(
        label(QStringLiteral("Paste the phrase you just saved. We'll check it matches before unlocking "
                             "your workspace."),
              Role::Subtitle));
    QVBoxLayout* confirmRows = nullptr;
    confirmColumn->addWidget(newCard(confirmRows));
    confirmRows->addWidget(label(QStringLiteral("Recovery phrase"), Role::FieldLabel));
    m_field = textArea(QStringLiteral("Recovery phrase"), QStringLiteral("Paste your recovery phrase"));
    confirmRows->addWidget(m_field);
    m_error = label(QString(), Role::Error, QStringLiteral("Error"));
    m_error->hide();
    confirmRows->addWidget(m_error);
    auto* confirmButton = new BusyButton(QStringLiteral("Confirm"));
    confirmRows->addWidget(confirmButton);
    auto* back = new QPushButton(QStringLiteral("Back"));
    back->setAccessibleName(back->text());
    back->setFlat(true);
    back->setCursor(Qt::PointingHandCursor);
    setRole(back, Role::Link);
    confirmRows->addWidget(back, 0, Qt::AlignHCenter);
    m_stages->addWidget(m_confirmPage);

    // Two paths lead to the reveal: a press on the blurred box, or the button.
    connect(m_box, &PhraseBox::revealRequested, this, &RecoveryScreen::reveal);
    connect(m_reveal, &QPushButton::clicked, this, &RecoveryScreen::reveal);
    connect(copyButton, &QPushButton::clicked, this, &RecoveryScreen::copy);
    connect(downloadButton, &QPushButton::clicked, this, &RecoveryScreen::download);
    connect(saved, &QPushButton::clicked, this, [this] {
        if (m_mode == Mode::ShowAgain) {
            Q_EMIT closeRequested();
            return;
        }
        // Each entry to the confirm stage starts with an empty field and no leftover error from an
        // earlier try.
        m_field->clear();
        m_error->hide();
        showStage(Stage::Confirm);
    });
    connect(confirmButton, &QPushButton::clicked, this, &RecoveryScreen::confirm);
    // Back leaves the phrase box revealed, because nothing resets it, so showStage focuses the box
    // rather than the hidden reveal button.
    connect(back, &QPushButton::clicked, this, [this] { showStage(Stage::Reveal); });
    // The first call also sets the starting focus on the reveal button, since the box is not yet
    // revealed.
    showStage(Stage::Reveal);
}

RecoveryScreen::~RecoveryScreen()
{
    // Covers every exit that skips confirm, such as the ShowAgain form closing or the screen being
    // dropped mid-way; after confirm the phrase is already empty.
    crypto::wipeText(&m_phrase);
}

void RecoveryScreen::showStage(Stage stage)
{
    m_stage = stage;
    m_revealPage->setVisible(stage == Stage::Reveal);
    m_confirmPage->setVisible(stage == Stage::Confirm);
    // Focus goes to the paste field on Confirm, to the reveal button while the phrase is hidden,
    // and to the phrase box once it is revealed.
    focusWhenShown(stage == Stage::Confirm ? static_cast<QWidget*>(m_field)
                                           : !m_box->isRevealed() ? static_cast<QWidget*>(m_reveal)
                                                                  : m_box);
}

void RecoveryScreen::reveal()
{
    m_box->setRevealed(true);
    // Read before hiding, because hiding the focused button moves focus elsewhere and hasFocus
    // would then be false.
    const bool hadFocus = m_reveal->hasFocus();
    m_reveal->hide();
    m_revealedActions->show();
    // Focus moves only when the button held it; a mouse press on the box leaves focus where it
    // was.
    if (hadFocus)
        focusWhenShown(m_box); // the phrase itself, to read or select
}

void RecoveryScreen::flashStatus(const QString& text)
{
    // Each flash takes a new generation, and a timer hides the line only if no later flash has
    // come. Example: a flash at 0 s gets generation 1 and a second at 1.5 s gets 2. The first
    // timer fires at 2 s, sees 1 ≠ 2, and the second message stays until 3.5 s.
    const quint64 generation = ++m_statusGeneration;
    m_status->setText(text);
    m_status->show();
    a11y::announce(m_status);
    // With `this` as context, the timer is dropped if the screen is destroyed first.
    QTimer::singleShot(2000, this, [this, generation] {
        if (generation == m_statusGeneration)
            m_status->hide();
    });
}

void RecoveryScreen::copy()
{
    // The application may have no clipboard, so the null case reports it instead of writing.
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (!clipboard) {
        flashStatus(QStringLiteral("Clipboard unavailable"));
        return;
    }
    // A copy of its own: the screen wipes its phrase when it goes, the clipboard keeps what it got.
    clipboard->setText(QString(m_phrase.constData(), m_phrase.size()));
    // The clipboard is read back and compared, so any difference from the phrase is reported as
    // unavailable rather than copied.
    flashStatus(clipboard->text() == m_phrase ? QStringLiteral("Copied to clipboard")
                                              : QStringLiteral("Clipboard unavailable"));
}

void RecoveryScreen::download()
{
    // Checked after the dialog returns, so a screen deleted while the dialog was open is not
    // touched.
    QPointer<RecoveryScreen> self(this);
    const QString path = SaveFileDialog::ask(this, QStringLiteral("Save recovery phrase"), fileName(),
                                             QStringLiteral("Text files (*.txt)"));
    // An empty path means the dialog was cancelled; that case returns without any status.
    if (!self || path.isEmpty())
        return; // cancelled
    // QSaveFile writes to a temporary file and replaces the target only on commit, so a failed
    // write leaves no partial phrase file at the path.
    QSaveFile file(path);
    bool ok = file.open(QIODevice::WriteOnly);
    if (ok)
        ok = file.write((m_phrase + u'\n').toUtf8()) >= 0 && file.commit();
    // The phrase opens every note: keep the file to its owner.
    if (ok)
        QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    if (ok) {
        // Paths under home are shown with a tilde. Example: home /home/user and file
        // /home/user/Documents/penlet-recovery-phrase.txt give
        // "~/Documents/penlet-recovery-phrase.txt". The separator appended to home keeps
        // /home/user2/... from being shortened.
        QString shown = QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath());
        const QString home = QDir::toNativeSeparators(QDir::homePath()) + QDir::separator();
        if (shown.startsWith(home))
            shown = QStringLiteral("~") + QDir::separator() + shown.mid(home.size());
        m_savedTo->setText(QStringLiteral("Saved to %1").arg(shown));
        m_savedTo->show();
    }
    // Both outcomes flash a status; the saved-to line is only updated on success, so an earlier
    // success stays listed after a later failure.
    flashStatus(ok ? QStringLiteral("Downloaded") : QStringLiteral("Download failed"));
}

void RecoveryScreen::confirm()
{
    // Trimming lets a paste with surrounding spaces or the downloaded file's trailing newline
    // still match. Otherwise the comparison is exact and case-sensitive.
    const QString typed = m_field->toPlainText().trimmed();
    QString error;
    if (typed.isEmpty())
        error = QStringLiteral("Please paste your recovery phrase.");
    else if (typed != m_phrase)
        error = QStringLiteral("That doesn't match. Please copy carefully.");
    // The text is set even when empty, and the label is then hidden, so a correct second try
    // clears an earlier error.
    m_error->setText(error);
    m_error->setVisible(!error.isEmpty());
    if (!error.isEmpty())
        return;
    // Forget the phrase and the field before moving on.
    crypto::wipeText(&m_phrase);
    // Clearing after the wipe leaves m_phrase empty whatever wipeText leaves in it, so the
    // destructor's later wipe has nothing to do.
    m_phrase.clear();
    // The phrase box holds its own copy, so it is cleared as well.
    m_box->clear();
    m_field->clear();
    // With no welcome note the route is the journal; otherwise it is the notes entry location for
    // that note id.
    const QString location = m_welcomeId.isEmpty()
                                 ? shell::routes::journal
                                 : shell::entryLocation(shell::Section::Notes, m_welcomeId).toString();
    Q_EMIT confirmed(location);
}

} // namespace penlet::ui
