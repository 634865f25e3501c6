/*
 * Screen for settling a sync conflict on one entry. load decrypts both sides and builds their
 * hunks in a database job off the interface thread. It then hands them to m_merge, which showMerge
 * renders into the Yours and Theirs panes, the block list and the editable merged text. Block
 * choices reach m_merge through requestChoice, and resolve writes the chosen outcome. Each
 * coroutine keeps a QPointer and checks it after awaiting, so results that arrive after the widget
 * is gone are dropped. load also drops results that a newer load has overtaken. An event filter on
 * the top-level window switches the panes between side-by-side and stacked as the window is
 * resized.
 */
#include "ui/conflict/ConflictResolver.h"

#include "core/bridge/Connection.h"
#include "core/common/Error.h"
#include "core/editing/ConflictFollowUp.h"
#include "core/shell/AppStore.h"
#include "core/shell/UserRequests.h"
#include "core/store/EntryBody.h"
#include "core/store/EntryChangeFeed.h"
#include "core/store/LocalDb.h"
#include "ui/conflict/BlockChoiceList.h"
#include "ui/conflict/HunkPaneView.h"
#include "ui/conflict/MergedTextField.h"
#include "ui/conflict/PaneSection.h"
#include "ui/frame/NativeDialogs.h"
#include "ui/theme/Icons.h"
#include "ui/theme/ThemeService.h"

#include <QBoxLayout>
#include <QCoroFuture>
#include <QEvent>
#include <QFontDatabase>
#include <QLabel>
#include <QPushButton>
#include <QtDebug>

namespace penlet::ui {

namespace {

// Asked before a block choice overwrites text edited by hand in the merged pane.
const QString REPLACE_EDITS_QUESTION =
    QStringLiteral("Picking this option will replace your edits to the merged result. Continue?");

QFont monoFont(int px)
{
    // Without a theme service, the system fixed-width font at the given pixel size is used.
    if (ThemeService* theme = ThemeService::current())
        return theme->monoUiFont(px);
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setPixelSize(px);
    return font;
}

QPushButton* actionButton(const QString& text, QWidget* parent)
{
    auto* button = new QPushButton(text, parent);
    button->setAccessibleName(text);
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

} // namespace

// Decrypted text of both sides plus their hunks, built inside the database job and returned from
// it by value.
struct ConflictResolver::Sides
{
    QString mine;
    QString theirs;
    sync::HunkList hunks;
};

ConflictResolver::ConflictResolver(editing::EntryPipelineContext context, std::function<void()> reload,
                                   QWidget* parent)
    : QWidget(parent), m_ctx(context), m_reload(std::move(reload)), m_icon(new QLabel(this)),
      m_title(new QLabel(QStringLiteral("Resolve conflict"), this)), m_subtitle(new QLabel(this)),
      m_saveMerged(actionButton(QStringLiteral("Save merged"), this)),
      m_keepMine(actionButton(QStringLiteral("Keep mine"), this)),
      m_useRemote(actionButton(QStringLiteral("Use remote"), this)),
      m_yours(new HunkPaneView(HunkPaneView::Side::Mine)), m_theirs(new HunkPaneView(HunkPaneView::Side::Theirs)),
      m_blocks(new BlockChoiceList), m_mergedField(new MergedTextField),
      m_buttons(new QBoxLayout(QBoxLayout::LeftToRight)), m_body(new QBoxLayout(QBoxLayout::LeftToRight))
{
    setAccessibleName(QStringLiteral("Resolve conflict"));
    setAttribute(Qt::WA_StyledBackground);
    m_yours->setAccessibleName(QStringLiteral("Yours"));
    m_theirs->setAccessibleName(QStringLiteral("Theirs"));
    m_subtitle->setAccessibleName(QStringLiteral("Conflict summary"));
    m_subtitle->setWordWrap(true);

    auto* mergedPane = new QWidget;
    auto* mergedLayout = new QVBoxLayout(mergedPane);
    mergedLayout->setContentsMargins(0, 0, 0, 0);
    mergedLayout->setSpacing(8);
    mergedLayout->addWidget(m_blocks);
    mergedLayout->addWidget(m_mergedField, 1);
    m_yoursSection = new PaneSection(QStringLiteral("Yours"), m_yours, this);
    m_mergedSection = new PaneSection(QStringLiteral("Merged (editable)"), mergedPane, this);
    m_theirsSection = new PaneSection(QStringLiteral("Theirs"), m_theirs, this);
    m_body->setSpacing(12);
    m_body->addWidget(m_yoursSection, 1);
    m_body->addWidget(m_mergedSection, 2);
    m_body->addWidget(m_theirsSection, 1);
    for (PaneSection* section : {m_yoursSection, m_theirsSection}) {
        connect(section, &PaneSection::openChanged, this, [this, section](bool open) {
            // A folded section keeps only its heading; the others take the room.
            if (!m_sideBySide)
                m_body->setStretchFactor(section, open ? 1 : 0);
            section->setSizePolicy(QSizePolicy::Preferred, open ? QSizePolicy::Expanding : QSizePolicy::Maximum);
        });
    }

    auto* titleRow = new QHBoxLayout;
    titleRow->setSpacing(8);
    titleRow->addWidget(m_icon);
    titleRow->addWidget(m_title);
    titleRow->addStretch(1);
    m_buttons->setSpacing(8);
    m_buttons->addWidget(m_saveMerged);
    m_buttons->addWidget(m_keepMine);
    m_buttons->addWidget(m_useRemote);
    m_buttons->addStretch(1);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 20, 24, 20);
    layout->setSpacing(10);
    layout->addLayout(titleRow);
    layout->addWidget(m_subtitle);
    layout->addLayout(m_buttons);
    layout->addSpacing(4);
    layout->addLayout(m_body, 1);

    // Block presses go through requestChoice, which may refuse them, rather than straight into
    // m_merge.
    connect(m_blocks, &BlockChoiceList::choiceRequested, this, &ConflictResolver::requestChoice);
    connect(m_mergedField, &MergedTextField::editedByHand, this,
            [this](const QString& text) { m_merge.editMerged(text); });
    connect(m_saveMerged, &QPushButton::clicked, this, [this] { resolve(sync::Resolution::Merged); });
    connect(m_keepMine, &QPushButton::clicked, this, [this] { resolve(sync::Resolution::KeepMine); });
    connect(m_useRemote, &QPushButton::clicked, this, [this] { resolve(sync::Resolution::UseRemote); });
    if (ThemeService* theme = ThemeService::current()) {
        connect(theme, &ThemeService::themeChanged, this, &ConflictResolver::restyle);
        connect(theme, &ThemeService::fontsChanged, this, &ConflictResolver::restyle);
    }
    restyle();
}

ConflictResolver::~ConflictResolver() = default;

void ConflictResolver::setEntry(const store::EntryRecord& row)
{
    // The same record, already shown, is not reloaded. A different entry clears m_ready, so
    // showMerge runs whatever adopt returns. The same entry with a changed record reloads but
    // redraws only if adopt reports a rebuild.
    if (m_ready && m_row == row)
        return;
    if (m_row && m_row->id != row.id)
        m_ready = false;
    m_row = row;
    load(row);
}

QCoro::Task<void> ConflictResolver::load(store::EntryRecord row)
{
    QPointer<ConflictResolver> self(this);
    // Each load takes a new generation; when an older load finishes after a newer one started, its
    // result fails the check below and is dropped.
    const quint64 generation = ++m_generation;
    // The key is read once on the interface thread and copied into the job.
    const crypto::SharedKey key = m_ctx.app.sharedMasterKey();
    Sides sides;
    try {
        auto opening = m_ctx.localDb.getDb();
        const bridge::DatabaseHandle db = co_await opening;
        // Decrypting and diffing a large entry takes a moment: off the interface thread.
        auto reading = db.job([row, key](bridge::Connection&) {
            // A side that cannot be read (no key, damaged data, no stash) is shown as empty text.
            auto readSide = [&key](const QString& blob, const QString& nonce) -> QString {
                if (!key)
                    return {};
                try {
                    return store::readBody(blob, nonce, key->view());
                } catch (const std::exception&) {
                    return {};
                }
            };
            Sides read;
            read.mine = readSide(row.encryptedBlob, row.nonce);
            // Without both a remote blob and a nonce, the Theirs side stays empty text.
            if (row.conflictRemoteBlob && row.conflictRemoteNonce)
                read.theirs = readSide(*row.conflictRemoteBlob, *row.conflictRemoteNonce);
            read.hunks = sync::buildHunks(read.mine, read.theirs);
            return read;
        });
        sides = co_await reading;
    } catch (const std::exception& e) {
        // A failed load is only logged; the screen keeps whatever it showed before and emits no
        // shown.
        qWarning() << "Failed to load conflict:" << errorMessage(e);
        co_return;
    }
    if (!self || generation != m_generation)
        co_return;
    const bool rebuilt = m_merge.adopt(row.id, sides.mine, sides.theirs, std::move(sides.hunks));
    if (rebuilt || !m_ready)
        showMerge();
    // shown is emitted after every successful load, even when nothing was redrawn.
    m_ready = true;
    Q_EMIT shown();
}

void ConflictResolver::showMerge()
{
    m_subtitle->setText(m_merge.subtitle());
    m_yours->setHunks(m_merge.hunks());
    m_theirs->setHunks(m_merge.hunks());
    QList<sync::Decision> choices;
    for (const sync::Hunk& hunk : m_merge.hunks().hunks)
        if (hunk.kind == sync::Hunk::Kind::Conflict)
            choices.append(m_merge.decision(hunk.id));
    m_blocks->setChoices(choices);
    m_blocks->setVisible(!choices.isEmpty());
    m_blocks->setFixedHeight(std::min(int(choices.size()), BlockChoiceList::VISIBLE_ROWS) *
                             BlockChoiceList::ROW_HEIGHT);
    m_mergedField->showText(m_merge.merged());
}

void ConflictResolver::requestChoice(int block, sync::Decision decision)
{
    // Ignored while a resolution is running or for a block outside m_merge's conflict count.
    if (m_busy || block < 0 || block >= m_merge.conflictCount())
        return;
    if (m_merge.editedByHand()) {
        // self is checked after the confirmation returns, so nothing touches a widget destroyed
        // meanwhile.
        QPointer<ConflictResolver> self(this);
        const bool replace = NativeDialogs::confirm(window(), REPLACE_EDITS_QUESTION);
        if (!self || !replace)
            return;
    }
    // Block n is addressed as hunk id "c" followed by n, e.g. block 0 as "c0".
    m_merge.choose(QStringLiteral("c%1").arg(block), decision);
    // The list is updated only once the choice is accepted, which is why BlockChoiceList just
    // requests.
    m_blocks->setChoice(block, decision);
    m_mergedField->showText(m_merge.merged());
}

QCoro::Task<void> ConflictResolver::resolve(sync::Resolution resolution)
{
    if (m_busy || !m_row || !m_ready)
        co_return;
    // Keep mine and Use remote still run without a key, passing an empty key view.
    const crypto::SharedKey key = m_ctx.app.sharedMasterKey();
    // A merge is encrypted as the new body: nothing to do without the key.
    if (resolution == sync::Resolution::Merged && !key)
        co_return;
    QPointer<ConflictResolver> self(this);
    const QString id = m_row->id;
    // The merged text is captured before the first await, so later edits don't change what gets
    // saved.
    const QString merged = resolution == sync::Resolution::Merged ? m_merge.merged() : QString();
    const Clock& clock = m_ctx.clock;
    // m_busy and the disabled buttons block a second resolution and block choices until this one
    // finishes.
    m_busy = true;
    for (QPushButton* button : {m_saveMerged, m_keepMine, m_useRemote})
        button->setEnabled(false);
    std::optional<store::EntryRecord> before;
    bool failed = false;
    try {
        auto opening = m_ctx.localDb.getDb();
        const bridge::DatabaseHandle db = co_await opening;
        auto resolving = db.job([&clock, id, resolution, merged, key](bridge::Connection& c) {
            return sync::resolveConflict(c, clock, id, resolution, merged, key ? key->view() : QByteArrayView());
        });
        before = co_await resolving;
    } catch (const std::exception& e) {
        // A failure is logged and shown as an error toast; the buttons are re-enabled below, but
        // nothing else happens.
        failed = true;
        qWarning() << "Conflict resolution failed:" << errorMessage(e);
        shell::Toast toast;
        toast.type = QStringLiteral("error");
        toast.message = errorMessage(e);
        shell::emitToast(toast);
    }
    // If the widget is gone, nothing further runs, including re-enabling the buttons.
    if (!self)
        co_return;
    m_busy = false;
    for (QPushButton* button : {m_saveMerged, m_keepMine, m_useRemote})
        button->setEnabled(true);
    if (failed)
        co_return;
    if (!before) {
        // Gone or no longer in conflict meanwhile: show what the entry is now.
        if (m_reload)
            m_reload();
        co_return;
    }
    // Announces the change, then emits resolved with the record as it was before, which undo can
    // later restore from a ConflictUndo.
    m_ctx.changes.publish(id);
    m_ctx.app.bumpTagVersion();
    Q_EMIT resolved({*before, sync::resolutionMessage(resolution)});
    // The follow-up runs after the signal and uses the same reload callback.
    auto following = editing::followUpResolution(m_ctx.localDb, m_ctx.app, m_ctx.observers, m_reload);
    co_await following;
}

QCoro::Task<void> ConflictResolver::undo(ConflictUndo undo)
{
    QPointer<ConflictResolver> self(this);
    const crypto::SharedKey key = m_ctx.app.sharedMasterKey();
    const store::EntryRecord before = undo.before;
    try {
        auto opening = m_ctx.localDb.getDb();
        const bridge::DatabaseHandle db = co_await opening;
        auto restoring = db.job([before, key](bridge::Connection& c) {
            sync::undoResolution(c, before, key ? key->view() : QByteArrayView());
        });
        co_await restoring;
        // Recounting shares the try block with the restore, so a failure in either is just logged
        // and skips the reload.
        auto counting = editing::recountConflicts(m_ctx.localDb, m_ctx.app);
        co_await counting;
    } catch (const std::exception& e) {
        qWarning() << "Conflict undo failed:" << errorMessage(e);
        co_return;
    }
    if (!self)
        co_return;
    m_ctx.changes.publish(before.id);
    m_ctx.app.bumpTagVersion();
    if (m_reload)
        m_reload();
}

void ConflictResolver::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    QWidget* top = window();
    // The top-level window can change when the widget is reparented, so the filter moves to the
    // new one.
    if (top != m_watchedWindow) {
        if (m_watchedWindow)
            m_watchedWindow->removeEventFilter(this);
        m_watchedWindow = top;
        top->installEventFilter(this);
    }
    updateLayout();
}

void ConflictResolver::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // A narrow pane puts the three buttons under one another rather than clipping their texts.
    const QMargins margins = layout()->contentsMargins();
    // Example: button hints of 110, 90 and 100, two 8 px gaps and 24 + 24 px margins need 364 px.
    const int needed = m_saveMerged->sizeHint().width() + m_keepMine->sizeHint().width() +
                       m_useRemote->sizeHint().width() + 2 * m_buttons->spacing() + margins.left() + margins.right();
    m_buttons->setDirection(width() >= needed ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
}

bool ConflictResolver::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_watchedWindow && event->type() == QEvent::Resize)
        updateLayout();
    return QWidget::eventFilter(watched, event);
}

void ConflictResolver::updateLayout()
{
    // The window's width decides, as it does for the frame's own layouts.
    const bool sideBySide = window()->width() >= SIDE_BY_SIDE_MIN_WIDTH;
    // Returns only when both the flag and the body's direction already match, so a first call or a
    // mismatched layout still reapplies margins and stretches below.
    if (sideBySide == m_sideBySide && m_body->direction() == (sideBySide ? QBoxLayout::LeftToRight
                                                                         : QBoxLayout::TopToBottom))
        return;
    m_sideBySide = sideBySide;
    m_body->setDirection(sideBySide ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
    // Stacked panes sit in a narrow window: less frame around them.
    const int margin = sideBySide ? 24 : 16;
    layout()->setContentsMargins(margin, sideBySide ? 20 : 14, margin, sideBySide ? 20 : 14);
    // Resets each side section to expanding with stretch 1, dropping sizes left from a folded
    // state.
    for (PaneSection* section : {m_yoursSection, m_theirsSection}) {
        section->setCollapsible(!sideBySide);
        m_body->setStretchFactor(section, 1);
        section->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
    }
    // The merged result is what the user works on: it gets the most room.
    m_body->setStretchFactor(m_mergedSection, 2);
}

void ConflictResolver::restyle()
{
    const UiColors c = ThemeService::currentColors();
    // Qt style-sheet type selectors write the namespace separator "::" as "--".
    setStyleSheet(QStringLiteral("penlet--ui--ConflictResolver { background: %1; }").arg(c.surface.name()));
    m_icon->setPixmap(featherIcon(QStringLiteral("alert-circle"), c.destructive, 22).pixmap(22, 22));
    m_title->setFont(ThemeService::currentUiFont(20, 700));
    m_title->setStyleSheet(QStringLiteral("color: %1;").arg(c.text.name()));
    m_subtitle->setFont(ThemeService::currentUiFont(14, 400));
    m_subtitle->setStyleSheet(QStringLiteral("color: %1;").arg(c.textSecondary.name()));
    const QString primary =
        QStringLiteral("QPushButton { color: %1; background: %2; border: none; border-radius: 8px; padding: 7px 14px; }"
                       " QPushButton:disabled { background: %3; }")
            .arg(c.surface.name(), c.accent.name(), c.textMuted.name());
    const QString secondary =
        QStringLiteral("QPushButton { color: %1; background: %2; border: 1px solid %3; border-radius: 8px;"
                       " padding: 6px 14px; } QPushButton:disabled { color: %4; }")
            .arg(c.text.name(), c.bg.name(), c.border.name(), c.textMuted.name());
    m_saveMerged->setStyleSheet(primary);
    m_keepMine->setStyleSheet(secondary);
    m_useRemote->setStyleSheet(secondary);
    for (QPushButton* button : {m_saveMerged, m_keepMine, m_useRemote})
        button->setFont(ThemeService::currentUiFont(13, 600));

    const QFont mono = monoFont(13);
    const QString paneStyle =
        QStringLiteral("QAbstractScrollArea { background: %1; border: 1px solid %2; border-radius: 8px; }")
            .arg(c.bg.name(), c.border.name());
    m_yours->setStyleSheet(paneStyle);
    m_theirs->setStyleSheet(paneStyle);
    m_yours->setFont(mono);
    m_theirs->setFont(mono);
    // The Yours pane is marked in the destructive colour and the Theirs pane in the synced colour.
    m_yours->setColours(c.text, c.textMuted, c.destructive);
    m_theirs->setColours(c.text, c.textMuted, c.synced);
    m_blocks->setColours(c.text, c.border, c.accent, c.accentLight);
    m_blocks->setFonts(ThemeService::currentUiFont(13, 500), ThemeService::currentUiFont(12, 400));
    m_mergedField->setFont(mono);
    m_mergedField->setStyleSheet(
        QStringLiteral("QPlainTextEdit { background: %1; color: %2; border: 1px solid %3; border-radius: 8px;"
                       " padding: 4px 6px; selection-background-color: %4; selection-color: %2; }"
                       " QPlainTextEdit:focus { border: 1px solid %5; }")
            .arg(c.bg.name(), c.text.name(), c.border.name(), c.accentLight.name(), c.accent.name()));
    // The sections restyle their own headings after their contents are styled.
    for (PaneSection* section : {m_yoursSection, m_mergedSection, m_theirsSection})
        section->restyle();
}

} // namespace penlet::ui
