/*
 * Shows the selected entry in the right-hand pane. The EntryPipeline loads and saves the entry,
 * and showState picks a page of the stacked layout from the location and the pipeline: empty,
 * loading, not found, the editor content, or the conflict resolver. The editor is rebuilt whenever
 * the EditorShape differs; the shape is the entry id, mode, line numbers, wrap and read-only flag.
 * The editor's onUpdate feeds typed text back to the pipeline only for the entry the editor was
 * built for. Pending keystrokes are flushed into the pipeline before the editor is dropped or the
 * entry changes. Trash, restore, delete, icon and date actions run as coroutines through
 * EntryActions and recheck the panel after each await.
 */
#include "ui/entry/MainPanel.h"

#include "core/common/Error.h"
#include "core/editing/NewEntries.h"
#include "core/entries/DateTimeFormats.h"
#include "core/entries/EntryDates.h"
#include "core/lists/EntryConfirmations.h"
#include "core/shell/AppStore.h"
#include "core/shell/UserRequests.h"
#include "ui/auth/ActivityIndicator.h"
#include "ui/conflict/ConflictResolver.h"
#include "ui/editor/Editor.h"
#include "ui/editor/EditorView.h"
#include "ui/entry/IconPicker.h"
#include "ui/frame/LinkOpener.h"
#include "ui/journal/DateTimePickerModal.h"
#include "ui/journal/JournalDocHeader.h"
#include "ui/theme/Icons.h"
#include "ui/theme/ThemeService.h"

#include <QCoroFuture>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QPropertyAnimation>
#include <QStackedLayout>
#include <QtDebug>
#include <QTextBlock>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace penlet::ui {

namespace {

// The editor draws with the active palette and the chosen faces.
editor::EditorTheme editorTheme()
{
    // The roles of bg and surface are swapped here: the editor's background is the palette's
    // surface colour and the editor's surface is the palette's background. The font fields keep
    // their defaults when there is no ThemeService.
    const UiColors c = ThemeService::currentColors();
    editor::EditorTheme t;
    t.bg = c.surface;
    t.surface = c.bg;
    t.text = c.text;
    t.textSecondary = c.textSecondary;
    t.textMuted = c.textMuted;
    t.border = c.border;
    t.accent = c.accent;
    t.accentLight = c.accentLight;
    t.destructive = c.destructive;
    if (ThemeService* theme = ThemeService::current()) {
        t.fontFamily = theme->editorFont().family;
        t.fontSize = theme->editorFontSize();
        t.monospaceFamily = theme->monoFont().family;
    }
    return t;
}

// Any preference other than "narrow" or "wide" leaves the column uncapped, so it fills the pane.
int columnWidthFor(const QString& preference)
{
    if (preference == u"narrow")
        return 640;
    if (preference == u"wide")
        return 900;
    return QWIDGETSIZE_MAX;
}

QLabel* centredLine(const QString& text, int px, int weight, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setAlignment(Qt::AlignCenter);
    label->setFont(ThemeService::currentUiFont(px, weight));
    return label;
}

} // namespace

// These initializers run in the header's declaration order. m_content, m_toolbar and m_column are
// therefore created before the widgets that use them as parents. m_states has no parent until the
// outer layout adopts it. The resolver's callback reloads the pipeline.
MainPanel::MainPanel(editing::EntryPipelineContext context, QWidget* parent)
    : QWidget(parent), m_ctx(context), m_pipeline(context),
      m_actions(context.localDb, context.app, context.changes, context.clock), m_states(new QStackedLayout),
      m_empty(new QWidget(this)), m_loadingPage(new QWidget(this)), m_notFound(new QWidget(this)),
      m_content(new QWidget(this)), m_resolver(new ConflictResolver(
                                        context, [this] { m_pipeline.reload(); }, this)),
      m_undoBar(new ConflictUndoBar(context.timers, m_content)), m_toolbar(new QWidget(m_content)),
      m_restore(new QToolButton(m_toolbar)), m_deleteForever(new QToolButton(m_toolbar)),
      m_column(new QWidget(m_content)), m_dateHeader(new JournalDocHeader(m_column))
{
    setAccessibleName(u"Main panel"_s);
    setAutoFillBackground(true);

    auto* emptyLayout = new QVBoxLayout(m_empty);
    emptyLayout->addStretch(1);
    emptyLayout->addWidget(centredLine(u"Select a note"_s, 18, 600, m_empty));
    emptyLayout->addWidget(
        centredLine(u"Choose a note from the list or create a new one"_s, 14, 400, m_empty));
    emptyLayout->addStretch(1);

    auto* loadingLayout = new QVBoxLayout(m_loadingPage);
    loadingLayout->addStretch(1);
    // A stretch of 1 above and 2 below puts the spinner a third of the way down rather than in the
    // middle.
    loadingLayout->addWidget(new ActivityIndicator(24, m_loadingPage), 0, Qt::AlignHCenter);
    loadingLayout->addStretch(2);

    auto* notFoundLayout = new QVBoxLayout(m_notFound);
    notFoundLayout->addStretch(1);
    notFoundLayout->addWidget(centredLine(u"Entry not found"_s, 15, 400, m_notFound));
    notFoundLayout->addStretch(1);

    m_restore->setText(u"Restore"_s);
    m_restore->setAccessibleName(u"Restore entry"_s);
    m_restore->setCursor(Qt::PointingHandCursor);
    m_deleteForever->setAccessibleName(u"Delete forever"_s);
    m_deleteForever->setToolTip(u"Delete forever"_s);
    m_deleteForever->setAutoRaise(true);
    m_deleteForever->setCursor(Qt::PointingHandCursor);
    auto* tools = new QHBoxLayout(m_toolbar);
    tools->setContentsMargins(16, 10, 16, 6);
    tools->addStretch(1);
    tools->addWidget(m_restore);
    tools->addWidget(m_deleteForever);
    connect(m_restore, &QToolButton::clicked, this, [this] { restore(); });
    connect(m_deleteForever, &QToolButton::clicked, this, [this] { deleteForever(); });

    auto* columnLayout = new QVBoxLayout(m_column);
    columnLayout->setContentsMargins(24, 8, 24, 0);
    columnLayout->setSpacing(0);
    columnLayout->addSpacing(16);
    auto* dateRow = new QHBoxLayout;
    dateRow->setContentsMargins(24, 0, 24, 4);
    dateRow->addWidget(m_dateHeader);
    dateRow->addStretch(1);
    columnLayout->addLayout(dateRow);
    connect(m_dateHeader, &JournalDocHeader::clicked, this, &MainPanel::editDate);

    auto* contentLayout = new QVBoxLayout(m_content);
    contentLayout->setContentsMargins(0, 0, 0, 0);
    contentLayout->setSpacing(0);
    contentLayout->addWidget(m_toolbar);
    contentLayout->addWidget(m_undoBar);
    auto* centred = new QHBoxLayout;
    // The column takes all the width until placeColumn caps it; the two zero-stretch spacers then
    // share the rest, which centres the column.
    centred->addStretch(0);
    centred->addWidget(m_column, 1);
    centred->addStretch(0);
    contentLayout->addLayout(centred, 1);

    // m_empty is added first, so it is the page shown before showState first runs; showState picks
    // pages by pointer, not by index.
    m_states->addWidget(m_empty);
    m_states->addWidget(m_loadingPage);
    m_states->addWidget(m_notFound);
    m_states->addWidget(m_content);
    m_states->addWidget(m_resolver);
    // The resolver's result goes to the undo bar to offer an undo, and the bar's undo request
    // comes back to the resolver.
    connect(m_resolver, &ConflictResolver::resolved, m_undoBar, &ConflictUndoBar::offer);
    connect(m_undoBar, &ConflictUndoBar::undoRequested, m_resolver,
            [this](const ConflictUndo& undo) { m_resolver->undo(undo); });
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addLayout(m_states);

    connect(&m_pipeline, &editing::EntryPipeline::stateChanged, this, &MainPanel::onPipelineState);
    // Content replaced inside the pipeline is pushed into the live editor without rebuilding it.
    connect(&m_pipeline, &editing::EntryPipeline::contentReplaced, this, [this] {
        if (m_editor)
            m_editor->reactiveEditor()->replaceContent(m_pipeline.content());
    });
    // A settings change can alter the column width, the date format or the editor shape. The
    // editor is rebuilt without a fade, and only when the shape differs.
    connect(&m_ctx.app, &shell::AppStore::settingsChanged, this, [this] {
        placeColumn();
        showState(); // the date format
        if (m_editor && shapeNow() != m_shape)
            rebuildEditor(false);
    });
    if (ThemeService* theme = ThemeService::current()) {
        connect(theme, &ThemeService::themeChanged, this, [this] {
            restyle();
            if (m_editor)
                rebuildEditor(false);
        });
        connect(theme, &ThemeService::fontsChanged, this, [this] {
            if (m_editor)
                rebuildEditor(false);
        });
    }
    restyle();
    // There is no entry at first; showState then shows the empty page, because the location has no
    // selected id yet.
    m_pipeline.open(std::nullopt);
    showState();
}

MainPanel::~MainPanel()
{
    // The editor hands its last change to the pipeline, which hands it to the database when it
    // goes; the editor must go first (it writes into the pipeline).
    flushNow();
    dropEditor();
}

bool MainPanel::readOnly() const
{
    // The pane is read-only only while the location's section is Trash.
    return shell::sectionOf(m_location.path) == shell::Section::Trash;
}

void MainPanel::setLocation(const shell::Location& location)
{
    // Read before the location changes, so the same entry moving into or out of the trash can be
    // detected.
    const bool wasReadOnly = readOnly();
    m_location = location;
    const QString id = shell::selectedEntryId(location);
    // An empty id becomes nullopt, so "no selection" compares equal to the pipeline's entryId when
    // nothing is open.
    const std::optional<QString> wanted = id.isEmpty() ? std::nullopt : std::optional<QString>(id);
    if (wanted != m_pipeline.entryId()) {
        // The last keystrokes belong to the entry being left.
        if (m_editor)
            m_editor->reactiveEditor()->flushUpdate();
        dropEditor();
        m_undoBar->dismiss();
        m_pipeline.open(wanted);
    } else if (wasReadOnly != readOnly() && m_editor) {
        rebuildEditor(false);
    }
    showState();
}

void MainPanel::setNarrow(bool narrow)
{
    if (narrow == m_narrow)
        return;
    m_narrow = narrow;
    // Narrow mode shows "Delete" beside the icon; wide mode shows the icon only and keeps the
    // tooltip.
    m_deleteForever->setText(narrow ? u"Delete"_s : QString());
    m_deleteForever->setAccessibleName(narrow ? u"Delete"_s : u"Delete forever"_s);
    m_deleteForever->setToolButtonStyle(narrow ? Qt::ToolButtonTextBesideIcon : Qt::ToolButtonIconOnly);
    restyle();
    // Reruns showState so the narrow mode's forced live preview reaches the shape; this happens
    // only while the editor page is showing.
    if (m_pipeline.entry() && m_states->currentWidget() == m_content)
        showState();
}

void MainPanel::flushNow()
{
    if (m_editor)
        m_editor->reactiveEditor()->flushUpdate();
    // flushSave comes after flushUpdate so the write includes the text just handed over.
    m_pipeline.flushSave();
}

void MainPanel::onPipelineState()
{
    showState();
}

void MainPanel::showState()
{
    const QString id = shell::selectedEntryId(m_location);
    QWidget* page = m_content;
    // The checks are ordered. No selection always shows the empty page. The loading page shows
    // only while no entry is loaded, so a reload with an entry present keeps the editor. An entry
    // in sync conflict goes to the resolver.
    if (id.isEmpty())
        page = m_empty;
    else if (m_pipeline.loading() && !m_pipeline.entry())
        page = m_loadingPage;
    else if (!m_pipeline.entry())
        page = m_notFound;
    else if (m_pipeline.entry()->syncStatus == store::SYNC_CONFLICT)
        page = m_resolver;
    m_states->setCurrentWidget(page);
    const bool trash = readOnly();
    // The Restore and Delete toolbar appears only on the editor page inside the trash.
    m_toolbar->setVisible(page == m_content && trash);
    if (page != m_content) {
        // Any page other than the editor drops the editor, which flushes its last edit first.
        dropEditor();
        if (page == m_resolver)
            m_resolver->setEntry(*m_pipeline.entry());
        return;
    }
    const store::EntryRecord& entry = *m_pipeline.entry();
    const bool journal = entry.entryType == store::ENTRY_TYPE_JOURNAL;
    m_dateHeader->setVisible(journal);
    if (journal) {
        // A format id that is not recognised falls back to the default format.
        QString format = m_ctx.app.settings().dateTimeFormat;
        if (!entries::isDateTimeFormatId(format))
            format = entries::DEFAULT_DATE_TIME_FORMAT.toString();
        m_dateHeader->setDateText(entries::formatEntryDateTime(entry.date.value_or(QString()), format));
        // In the trash the date is only shown.
        m_dateHeader->setPressable(!trash);
    }
    // An editor is made when none exists or the shape changed. It fades in only when there was no
    // editor or the entry id changed. For example, toggling line numbers on the same entry
    // rebuilds the editor with fade false.
    if (!m_editor || shapeNow() != m_shape)
        rebuildEditor(!m_editor || m_shape.id != entry.id);
}

MainPanel::EditorShape MainPanel::shapeNow() const
{
    const shell::SyncedSettings& s = m_ctx.app.settings();
    // The narrow layout forces "simple" mode whatever the setting says.
    return EditorShape{m_pipeline.entry() ? m_pipeline.entry()->id : QString(),
                       m_narrow ? u"simple"_s : s.editorViewMode, s.showLineNumbers, s.editorTextWrap,
                       readOnly()};
}

void MainPanel::dropEditor()
{
    if (!m_editor)
        return;
    // m_editor is cleared before the flush and delete, so anything reached during them sees no
    // editor.
    editor::Editor* old = m_editor;
    m_editor = nullptr;
    old->reactiveEditor()->flushUpdate();
    old->hide();
    delete old;
}

void MainPanel::rebuildEditor(bool fade)
{
    // A setting changed with an edit pending: the new editor starts from the typed body.
    if (m_editor)
        m_editor->reactiveEditor()->flushUpdate();
    dropEditor();
    if (!m_pipeline.entry())
        return;
    m_shape = shapeNow();
    const QString id = m_shape.id;
    const bool isNew = editing::consumeNewEntry(id);

    editor::EditorSettings settings;
    settings.initialContent = m_pipeline.content();
    QPointer<MainPanel> self(this);
    // The callback holds the entry id by value and the panel weakly. Text from an editor built for
    // another entry, or text arriving while read-only, is ignored.
    settings.onUpdate = [self, id](const QString& text) {
        // Only edits of the entry this editor was made for reach the pipeline.
        if (self && self->m_pipeline.entry() && self->m_pipeline.entry()->id == id && !self->readOnly())
            self->m_pipeline.updateContent(text);
    };
    settings.editable = !m_shape.readOnly;
    // Any mode other than "raw" gives the live preview.
    settings.mode = m_shape.mode == u"raw" ? editor::EditorMode::Raw : editor::EditorMode::Simple;
    settings.showLineNumbers = m_shape.lineNumbers;
    settings.textWrap = m_shape.wrap;
    settings.autoFocus = isNew;
    // A read-only editor gets none of the pane's menu items: no view toggle, icon change or trash.
    if (!m_shape.readOnly) {
        settings.prependedContextMenuItems = prependedMenuItems();
        settings.appendedContextMenuItems = appendedMenuItems();
    }
    settings.setSearchOpen = [self](bool open) {
        if (self)
            self->m_ctx.app.setSearchOpen(open);
    };
    settings.openLink = [](const QUrl& url) { LinkOpener::open(url); };
    settings.theme = editorTheme();

    m_editor = new editor::Editor(std::move(settings), m_column);
    // The editor is appended below the date row, at the end of the column layout.
    m_column->layout()->addWidget(m_editor);
    m_editor->show();
    if (isNew) {
        // The caret goes to the end of the first line, ready for a title.
        QPlainTextEdit* view = m_editor->reactiveEditor()->view();
        QTextCursor cursor(view->document()->firstBlock());
        cursor.movePosition(QTextCursor::EndOfBlock);
        view->setTextCursor(cursor);
        m_editor->focus();
    }
    placeColumn();
    if (fade) {
        // The effect and the animation are owned by the editor, so dropping the editor mid-fade
        // deletes both; the QPointer guards the finish handler.
        auto* effect = new QGraphicsOpacityEffect(m_editor);
        m_editor->setGraphicsEffect(effect);
        auto* animation = new QPropertyAnimation(effect, "opacity", m_editor);
        animation->setDuration(FADE_MS);
        animation->setStartValue(0.0);
        animation->setEndValue(1.0);
        // The effect costs every paint: it goes once the fade is done.
        QPointer<editor::Editor> faded = m_editor;
        connect(animation, &QPropertyAnimation::finished, this, [faded] {
            if (faded)
                faded->setGraphicsEffect(nullptr);
        });
        animation->start(QAbstractAnimation::DeleteWhenStopped);
    }
}

MenuItems MainPanel::prependedMenuItems()
{
    QPointer<MainPanel> self(this);
    MenuItems items;
    // The label names the opposite of the current mode. The action only writes the setting, and
    // the rebuild follows through settingsChanged.
    const bool raw = m_ctx.app.settings().editorViewMode == u"raw";
    items.append({raw ? u"Switch to live preview"_s : u"Switch to raw markdown"_s, raw ? u"eye"_s : u"code"_s,
                  [self, raw] {
                      if (self)
                          self->m_ctx.app.setEditorViewMode(raw ? u"simple"_s : u"raw"_s);
                  }});
    // Change icon is offered only for notes; its menu icon is the entry's own icon, or "feather"
    // when it has none.
    if (m_pipeline.entry() && m_pipeline.entry()->entryType == store::ENTRY_TYPE_NOTE)
        items.append({u"Change icon"_s, m_pipeline.entry()->icon.value_or(u"feather"_s), [self] {
                          if (self)
                              self->changeIcon();
                      }});
    return items;
}

MenuItems MainPanel::appendedMenuItems()
{
    QPointer<MainPanel> self(this);
    MenuItem trash{u"Move to Trash"_s, u"trash-2"_s, [self] {
                       if (self)
                           self->moveToTrash();
                   }};
    trash.destructive = true;
    return {trash};
}

void MainPanel::clearSelection()
{
    // Only the selected entry id is cleared; the rest of the location stays as it is.
    Q_EMIT locationRequested(shell::withSelectedEntryId(m_location, QString()));
}

QCoro::Task<void> MainPanel::moveToTrash()
{
    QPointer<MainPanel> self(this);
    if (!m_pipeline.entry())
        co_return;
    // The id is taken before the confirmation, so the action targets the entry shown when asked.
    // After each await, self is rechecked because the panel may be gone. Failures are only logged.
    const QString id = m_pipeline.entry()->id;
    auto asking = shell::confirm(lists::moveToTrashRequest());
    const bool yes = co_await asking;
    if (!self || !yes)
        co_return;
    // The last edits are saved before the entry leaves the editor's view.
    flushNow();
    try {
        auto trashing = m_actions.moveToTrash({id});
        co_await trashing;
        if (self)
            self->clearSelection();
    } catch (const std::exception& e) {
        qWarning() << "Move to trash failed:" << errorMessage(e);
    }
}

QCoro::Task<void> MainPanel::restore()
{
    QPointer<MainPanel> self(this);
    if (!m_pipeline.entry())
        co_return;
    const QString id = m_pipeline.entry()->id;
    try {
        auto restoring = m_actions.restore({id});
        co_await restoring;
        if (self)
            self->clearSelection();
    } catch (const std::exception& e) {
        qWarning() << "Restore failed:" << errorMessage(e);
    }
}

QCoro::Task<void> MainPanel::deleteForever()
{
    QPointer<MainPanel> self(this);
    if (!m_pipeline.entry())
        co_return;
    const QString id = m_pipeline.entry()->id;
    // The narrow layout asks the question worded for the open entry.
    auto asking =
        shell::confirm(m_narrow ? lists::deleteOpenEntryForeverRequest() : lists::deleteForeverRequest());
    const bool yes = co_await asking;
    if (!self || !yes)
        co_return;
    try {
        auto deleting = m_actions.deleteForever({id});
        co_await deleting;
        if (self)
            self->clearSelection();
    } catch (const std::exception& e) {
        qWarning() << "Delete forever failed:" << errorMessage(e);
    }
}

void MainPanel::changeIcon()
{
    if (!m_pipeline.entry())
        return;
    QPointer<MainPanel> self(this);
    const QString id = m_pipeline.entry()->id;
    IconPicker::open(window(), m_pipeline.entry()->icon, [self, id](std::optional<QString> icon) {
        if (!self)
            return;
        // The lambda captures nothing and takes the id and choice by value, so the coroutine frame
        // keeps its own copies. The task is started here and not awaited, and failures are logged
        // inside it.
        auto run = [](lists::EntryActions& actions, QString entry,
                      std::optional<QString> chosen) -> QCoro::Task<void> {
            try {
                auto setting = actions.setIcon({entry}, chosen);
                co_await setting;
            } catch (const std::exception& e) {
                qWarning() << "Icon update failed:" << errorMessage(e);
            }
        };
        run(self->m_actions, id, icon);
    });
}

void MainPanel::placeColumn()
{
    // The cap is the width for narrow (640), wide (900) or no limit.
    const int maxWidth = columnWidthFor(m_ctx.app.settings().editorMaxWidth);
    m_column->setMaximumWidth(maxWidth);
}

void MainPanel::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    placeColumn();
}

void MainPanel::restyle()
{
    const UiColors c = ThemeService::currentColors();
    QPalette p = palette();
    p.setColor(QPalette::Window, c.surface);
    p.setColor(QPalette::WindowText, c.text);
    setPalette(p);
    m_undoBar->restyle();
    m_restore->setFont(ThemeService::currentUiFont(13, 600));
    m_restore->setStyleSheet(
        u"QToolButton { color: %1; background: %2; border-radius: 8px; padding: 6px 12px; }"_s.arg(
            c.accent.name(), c.accentLight.name()));
    m_deleteForever->setIcon(featherIcon(u"trash-2"_s, c.destructive, 18));
    m_deleteForever->setFont(ThemeService::currentUiFont(13, 600));
    m_deleteForever->setStyleSheet(u"QToolButton { color: %1; }"_s.arg(c.destructive.name()));
    // Labels inside the resolver and the undo bar keep their own styling; every other label gets
    // the secondary text colour.
    for (QLabel* label : findChildren<QLabel*>())
        if (!m_resolver->isAncestorOf(label) && !m_undoBar->isAncestorOf(label))
            label->setStyleSheet(u"color: %1;"_s.arg(c.textSecondary.name()));
}

void MainPanel::editDate()
{
    // Dates cannot be edited in the trash or without an entry.
    if (!m_pipeline.entry() || readOnly())
        return;
    QPointer<MainPanel> self(this);
    const QString id = m_pipeline.entry()->id;
    DateTimePickerModal::open(window(), m_pipeline.entry()->date.value_or(QString()), m_ctx.clock,
                              [self, id](QString date) {
                                  if (self)
                                      self->saveDate(id, date);
                              });
}

// The steps are ordered: flush the editor, await the save, set the date, then reload. If the user
// has moved to another entry by the time setDate finishes, entryId differs and the other entry is
// not reloaded.
QCoro::Task<void> MainPanel::saveDate(QString id, QString date)
{
    QPointer<MainPanel> self(this);
    try {
        // The last keystrokes are written before the row changes under them.
        if (m_editor)
            m_editor->reactiveEditor()->flushUpdate();
        auto flushing = m_pipeline.flushSave();
        co_await flushing;
        if (!self)
            co_return;
        auto setting = m_actions.setDate(id, date);
        co_await setting;
        if (!self || m_pipeline.entryId() != id)
            co_return;
        auto reloading = m_pipeline.reload();
        co_await reloading;
    } catch (const std::exception& e) {
        qWarning() << "Date update failed:" << errorMessage(e);
    }
}

} // namespace penlet::ui
