/*
 * Shows one section's entries (the journal, notes or one tag, pinned, or trash) as rows or, in the
 * narrow layout, as cards, and for the wide journal a calendar in place of the list. setLocation
 * turns the app location into loader parameters, and each loader change flows through
 * onLoaderChanged into the model, the body page, the header, and any pending scroll restore or
 * rename. Clicks, keys and context menus arrive as EntryListView signals and lead to selection,
 * bulk mode or menu actions, which run as coroutines on EntryActions and use QPointer to notice if
 * the pane is destroyed meanwhile. Selection and view changes are requested with locationRequested
 * and take effect when setLocation is called.
 */
#include "ui/lists/EntryListPane.h"

#include "core/common/Clock.h"
#include "core/common/Error.h"
#include "core/editing/NewEntries.h"
#include "core/entries/EntryTitles.h"
#include "core/entries/TrashRetention.h"
#include "core/lists/EntryConfirmations.h"
#include "core/shell/AppStore.h"
#include "core/shell/UserRequests.h"
#include "core/sync/EntryObservers.h"
#include "core/tags/TagIndex.h"
#include "ui/auth/ActivityIndicator.h"
#include "ui/common/ContextMenu.h"
#include "ui/common/GlyphButton.h"
#include "ui/common/MenuItem.h"
#include "ui/entry/IconPicker.h"
#include "ui/journal/JournalCalendarView.h"
#include "ui/lists/EntryCardDelegate.h"
#include "ui/lists/EntryListModel.h"
#include "ui/lists/EntryRowDelegate.h"
#include "ui/lists/TagChipBar.h"
#include "ui/theme/Icons.h"
#include "ui/theme/ThemeService.h"

#include <QApplication>
#include <QClipboard>
#include <QCoroFuture>
#include <QHash>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QScrollBar>
#include <QStackedLayout>
#include <QtDebug>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace penlet::ui {

namespace {

// Scroll offsets by section and tag, for as long as the process runs.
QHash<QString, int>& scrollMemory()
{
    // Keys come from scrollKey, so each section and tag pair keeps its own offset, and the static
    // map is shared by every pane.
    static QHash<QString, int> offsets;
    return offsets;
}

QToolButton* textButton(const QString& text, QWidget* parent)
{
    auto* button = new QToolButton(parent);
    button->setText(text);
    // Auto-raise keeps the button flat until it is hovered.
    button->setAutoRaise(true);
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

} // namespace

void EntryListView::mousePressEvent(QMouseEvent* event)
{
    const QModelIndex index = indexAt(event->position().toPoint());
    // A right click on a row makes it current and asks for its menu without running the base
    // handler.
    if (index.isValid() && event->button() == Qt::RightButton) {
        setCurrentIndex(index);
        Q_EMIT rowMenuRequested(index.row(), event->globalPosition().toPoint());
        return;
    }
    QListView::mousePressEvent(event);
    // The left click is announced after the base handler has updated the current index; presses
    // outside any row are not announced.
    if (index.isValid() && event->button() == Qt::LeftButton)
        Q_EMIT rowActivated(index.row(), event->modifiers());
}

void EntryListView::setPullToRefresh(bool on)
{
    m_pullToRefresh = on;
    // Switching the gesture on or off drops any distance already pulled.
    m_pulled = 0;
}

void EntryListView::wheelEvent(QWheelEvent* event)
{
    QScrollBar* bar = verticalScrollBar();
    // pixelDelta is used when the device reports it, otherwise the angle delta; positive values
    // mean scrolling up.
    const int delta = event->pixelDelta().isNull() ? event->angleDelta().y() : event->pixelDelta().y();
    // Only upward scrolling at the very top counts as pulling. Deltas add up across events until
    // PULL_DISTANCE is reached, and then the count restarts from zero.
    if (m_pullToRefresh && delta > 0 && bar->value() == bar->minimum()) {
        // Already at the top: the wheel pulls instead of scrolling.
        m_pulled += delta;
        if (m_pulled >= PULL_DISTANCE) {
            m_pulled = 0;
            Q_EMIT refreshPulled();
        }
        event->accept();
        return;
    }
    // Any other wheel event, including scrolling down, resets the pull.
    m_pulled = 0;
    QListView::wheelEvent(event);
}

void EntryListView::keyPressEvent(QKeyEvent* event)
{
    // Return or Enter activates the current row without modifiers, which opens the entry or, in
    // bulk mode, toggles it.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && currentIndex().isValid()) {
        Q_EMIT rowActivated(currentIndex().row(), Qt::NoModifier);
        return;
    }
    // Escape is always consumed here; the pane uses it to leave bulk mode.
    if (event->key() == Qt::Key_Escape) {
        Q_EMIT escapePressed();
        return;
    }
    if (ContextMenu::isOpenKey(*event) && currentIndex().isValid()) {
        // The keyboard menu opens at the centre of the current row, mapped from viewport to screen
        // coordinates.
        Q_EMIT rowMenuRequested(currentIndex().row(),
                                viewport()->mapToGlobal(visualRect(currentIndex()).center()));
        return;
    }
    QListView::keyPressEvent(event);
}

// m_rename is a child of the view's viewport, so its geometry is in the same coordinates as
// visualRect. The row delegate is installed first; the card delegate is created below and only
// swapped in by setNarrow.
EntryListPane::EntryListPane(editing::EntryPipelineContext context, QWidget* parent)
    : QWidget(parent), m_ctx(context), m_loader(context.localDb, context.app, context.changes),
      m_actions(context.localDb, context.app, context.changes, context.clock),
      m_model(new EntryListModel(this)), m_delegate(new EntryRowDelegate(*m_model, this)),
      m_view(new EntryListView(this)), m_body(new QStackedLayout), m_spinnerPage(new QWidget(this)),
      m_emptyPage(new QWidget(this)), m_emptyTitle(new QLabel(m_emptyPage)),
      m_emptyHint(new QLabel(m_emptyPage)), m_title(new QLabel(this)), m_count(new QLabel(this)),
      m_selectAll(textButton(u"Select all"_s, this)), m_cancelBulk(textButton(u"Cancel"_s, this)),
      m_newEntry(glyphButton(u"edit-3"_s, u"New note"_s, this)),
      m_collapse(glyphButton(u"chevron-left"_s, u"Collapse list"_s, this)),
      m_listToggle(glyphButton(u"list"_s, u"List view"_s, this)),
      m_calendarToggle(glyphButton(u"calendar"_s, u"Calendar view"_s, this)),
      m_moreSpinner(new ActivityIndicator(18, this)), m_rename(new QLineEdit(m_view->viewport())),
      m_chips(new TagChipBar(this)), m_retention(new QLabel(entries::trashRetentionNotice(), this)),
      m_pullSpinner(new ActivityIndicator(18, this))
{
    setAccessibleName(u"Entry list"_s);
    setAutoFillBackground(true);
    m_cancelBulk->setAccessibleName(u"Cancel bulk select"_s);

    auto* header = new QHBoxLayout;
    header->setContentsMargins(16, 12, 8, 8);
    header->setSpacing(6);
    header->addWidget(m_title);
    header->addWidget(m_count, 0, Qt::AlignBottom);
    header->addStretch(1);
    header->addWidget(m_selectAll);
    header->addWidget(m_cancelBulk);
    auto* toggle = new QHBoxLayout;
    toggle->setSpacing(0);
    toggle->addWidget(m_listToggle);
    toggle->addWidget(m_calendarToggle);
    header->addLayout(toggle);
    header->addWidget(m_newEntry);
    header->addWidget(m_collapse);

    m_view->setModel(m_model);
    m_view->setItemDelegate(m_delegate);
    m_cardDelegate = new EntryCardDelegate(*m_model, *m_view, this);
    // A fresh list of cards makes its entrance.
    connect(m_model, &QAbstractItemModel::modelReset, this, [this] {
        if (m_narrow)
            m_cardDelegate->restartFade();
    });
    m_view->setFrameShape(QFrame::NoFrame);
    m_view->setMouseTracking(true);
    m_view->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_view->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_view->setSelectionMode(QAbstractItemView::SingleSelection);
    m_view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_view->setAccessibleName(u"Entries"_s);
    m_view->viewport()->setAutoFillBackground(false);

    auto* spinnerLayout = new QVBoxLayout(m_spinnerPage);
    spinnerLayout->addStretch(1);
    spinnerLayout->addWidget(new ActivityIndicator(24, m_spinnerPage), 0, Qt::AlignHCenter);
    spinnerLayout->addStretch(2);

    auto* emptyLayout = new QVBoxLayout(m_emptyPage);
    emptyLayout->setContentsMargins(24, 48, 24, 24);
    emptyLayout->addWidget(m_emptyTitle, 0, Qt::AlignHCenter);
    // The hint takes the pane's width so that a long one wraps instead of being cut.
    emptyLayout->addWidget(m_emptyHint);
    emptyLayout->addStretch(1);
    m_emptyHint->setWordWrap(true);
    m_emptyHint->setAlignment(Qt::AlignHCenter);

    // The stack holds the list, a loading spinner and an empty message; showBody adds the calendar
    // later on first use.
    m_body->addWidget(m_view);
    m_body->addWidget(m_spinnerPage);
    m_body->addWidget(m_emptyPage);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addLayout(header);
    column->addWidget(m_chips);
    column->addWidget(m_retention);
    column->addWidget(m_pullSpinner, 0, Qt::AlignHCenter);
    column->addLayout(m_body, 1);
    // Chips, the retention notice and the pull spinner start hidden, and updateHeader and
    // refreshPulled show them as the section and layout allow.
    m_chips->hide();
    m_retention->hide();
    m_retention->setWordWrap(true);
    m_retention->setContentsMargins(16, 0, 16, 8);
    m_pullSpinner->hide();
    connect(m_chips, &TagChipBar::tagChosen, this, [this](const QString& tag) {
        // An empty tag from the chip bar goes to the plain Notes section.
        Q_EMIT locationRequested(tag.isEmpty() ? shell::withSection(shell::Section::Notes)
                                               : shell::withSelectedTag(tag));
    });
    // The view's pull gesture is connected to the pane's own refreshPulled, which shares the
    // signal's name.
    connect(m_view, &EntryListView::refreshPulled, this, &EntryListPane::refreshPulled);
    column->addWidget(m_moreSpinner, 0, Qt::AlignHCenter);

    m_rename->setAccessibleName(u"Rename note"_s);
    m_rename->setFrame(false);
    m_rename->hide();
    // The filter lets eventFilter take Return, Enter and Escape in the rename field before
    // QLineEdit handles them.
    m_rename->installEventFilter(this);

    connect(&m_loader, &lists::EntryListLoader::changed, this, &EntryListPane::onLoaderChanged);
    connect(m_view->verticalScrollBar(), &QScrollBar::valueChanged, this, &EntryListPane::onScrolled);
    connect(m_view, &EntryListView::rowActivated, this, &EntryListPane::onRowActivated);
    connect(m_view, &EntryListView::rowMenuRequested, this, &EntryListPane::openRowMenu);
    connect(m_view, &EntryListView::escapePressed, this, [this] { setBulkMode(false); });
    connect(m_view->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex& current) {
                // Arrow keys skip the month headings.
                if (current.isValid() && m_model->item(current.row()).kind == EntryListItem::Kind::Heading) {
                    // A heading moves the current index down to the next row, or back up when the
                    // heading is the last row.
                    const int step = current.row() + 1 < m_model->rowCount() ? 1 : -1;
                    const QModelIndex next = m_model->index(current.row() + step);
                    if (next.isValid())
                        m_view->setCurrentIndex(next);
                }
            });
    // Select all takes the ids of the loader's rows, so it covers only the entries loaded so far.
    connect(m_selectAll, &QToolButton::clicked, this, [this] {
        QSet<QString> all;
        for (const lists::ListRow& row : m_loader.rows())
            all.insert(row.entry.id);
        m_model->setBulkSelection(all);
        updateHeader();
    });
    connect(m_cancelBulk, &QToolButton::clicked, this, [this] { setBulkMode(false); });
    connect(m_newEntry, &QToolButton::clicked, this, [this] { createEntry(); });
    connect(m_collapse, &QToolButton::clicked, this, &EntryListPane::collapseRequested);
    for (QToolButton* button : {m_listToggle, m_calendarToggle}) {
        button->setCheckable(true);
        // By the time this runs the click has flipped the check state; it is set back to match the
        // location, and only a different view mode requests a new location, so clicking the active
        // toggle leaves it checked.
        connect(button, &QToolButton::clicked, this, [this, button] {
            const QString view = button == m_calendarToggle ? u"calendar"_s : u"list"_s;
            button->setChecked(view == shell::viewMode(m_location));
            if (view != shell::viewMode(m_location))
                Q_EMIT locationRequested(shell::withViewMode(m_location, view));
        });
    }
    // Sort order comes from the settings, so a settings change re-applies the loader parameters
    // for the current location.
    connect(&m_ctx.app, &shell::AppStore::settingsChanged, this,
            [this] { m_loader.setParams(paramsFor(m_location)); });
    // The app store holds the id being renamed; a change there starts or moves the inline rename,
    // and an empty id hides the field.
    connect(&m_ctx.app, &shell::AppStore::uiFlagsChanged, this, [this] {
        const QString id = m_ctx.app.renamingEntryId().value_or(QString());
        if (id != m_renamingId)
            startRename(id);
    });
    // Without a theme service, colours are applied once here and never refreshed.
    if (ThemeService* theme = ThemeService::current())
        connect(theme, &ThemeService::themeChanged, this, &EntryListPane::restyle);
    restyle();
    updateHeader();
}

lists::ListParams EntryListPane::paramsFor(const shell::Location& location) const
{
    lists::ListParams p;
    const shell::Section section = shell::sectionOf(location.path);
    const QString tag = shell::selectedTag(location);
    switch (section) {
    case shell::Section::Notes:
        // Notes with a selected tag become a Tag list, and any section not named here, Journal
        // included, lists journal entries.
        p.kind = tag.isEmpty() ? lists::ListKind::Notes : lists::ListKind::Tag;
        p.tag = tag;
        break;
    case shell::Section::Pinned:
        p.kind = lists::ListKind::Pinned;
        break;
    case shell::Section::Trash:
        p.kind = lists::ListKind::Trash;
        break;
    default:
        p.kind = lists::ListKind::Journal;
        break;
    }
    // Sort key and direction come from the notes settings for every kind of list.
    p.sortKey = m_ctx.app.settings().notesSortKey;
    p.sortDir = m_ctx.app.settings().notesSortDir;
    return p;
}

QString EntryListPane::scrollKey() const
{
    // The key is the section's path without its first character, then "::" and the selected tag,
    // which is empty outside tagged notes.
    return sectionPath(shell::sectionOf(m_location.path)).mid(1) + u"::"_s + shell::selectedTag(m_location);
}

void EntryListPane::setLocation(const shell::Location& location)
{
    const QString oldKey = scrollKey();
    const shell::Location previous = m_location;
    m_location = location;
    // A change of section or tag, or the first location ever set (empty previous path), counts as
    // a new list: bulk mode ends and a scroll restore waits for the rows.
    const bool listChanged = oldKey != scrollKey() || previous.path.isEmpty();
    if (listChanged) {
        setBulkMode(false);
        m_restorePending = true;
    }
    m_model->setOpenEntry(shell::selectedEntryId(location));
    m_loader.setParams(paramsFor(location));
    updateHeader();
    showBody();
    // If the selected entry is already in the model it becomes current now; onLoaderChanged does
    // the same once rows arrive.
    const int row = m_model->rowOfEntry(shell::selectedEntryId(location));
    if (row >= 0)
        m_view->setCurrentIndex(m_model->index(row));
}

void EntryListPane::onLoaderChanged()
{
    const shell::Section section = shell::sectionOf(m_location.path);
    const QDateTime now = m_ctx.clock.now();
    // The trash flag makes the model group entries under Journal and Notes headings.
    m_model->setRows(m_loader.rows(), section == shell::Section::Trash, now);
    showBody();
    // The more-spinner shows while further pages exist, except under the calendar.
    m_moreSpinner->setVisible(m_loader.hasMore() && !showsCalendar());
    // A pull refresh ends at the first loader change that finds the loader idle.
    if (m_refreshing && !m_loader.loading()) {
        m_refreshing = false;
        m_pullSpinner->hide();
    }
    updateHeader();
    // Rows may have moved, so the rename field is placed again over its entry's current rect.
    if (!m_renamingId.isEmpty())
        startRename(m_renamingId);
    // A list shown again goes back to where it was left, once it has rows.
    if (m_restorePending && !m_loader.rows().isEmpty() && !m_loader.loading()) {
        m_restorePending = false;
        const QString key = scrollKey();
        const int offset = scrollMemory().value(key, 0);
        // Recording the key lets onScrolled save an offset of zero for this list from now on.
        m_lastRestoredKey = key;
        if (offset > 0)
            QTimer::singleShot(0, this, [this, offset] { m_view->verticalScrollBar()->setValue(offset); });
    }
    const int row = m_model->rowOfEntry(shell::selectedEntryId(m_location));
    if (row >= 0 && m_view->currentIndex().row() != row)
        m_view->selectionModel()->setCurrentIndex(m_model->index(row), QItemSelectionModel::NoUpdate);
}

bool EntryListPane::showsCalendar() const
{
    // The calendar needs all three together: the wide layout, the Journal section and the
    // "calendar" view mode.
    return !m_narrow && shell::sectionOf(m_location.path) == shell::Section::Journal &&
           shell::viewMode(m_location) == u"calendar";
}

void EntryListPane::setNavigationState(shell::NavigationState* navigation)
{
    m_navigation = navigation;
    if (m_calendar)
        m_calendar->setNavigationState(navigation);
}

void EntryListPane::showBody()
{
    if (showsCalendar()) {
        // The calendar is built on first use and then stays in the stack.
        if (!m_calendar) {
            m_calendar = new JournalCalendarView(m_ctx, this);
            m_calendar->setNavigationState(m_navigation);
            connect(m_calendar, &JournalCalendarView::entryChosen, this, &EntryListPane::select);
            m_body->addWidget(m_calendar);
        }
        m_body->setCurrentWidget(m_calendar);
        m_moreSpinner->hide();
        return;
    }
    // An empty list shows the spinner while loading and the empty message once loading is done.
    if (m_loader.rows().isEmpty())
        m_body->setCurrentWidget(m_loader.loading() ? m_spinnerPage : m_emptyPage);
    else
        m_body->setCurrentWidget(m_view);
}

void EntryListPane::onScrolled(int value)
{
    const QString key = scrollKey();
    // A zero is saved only once this list has been restored, so the jump to the top while a new
    // list loads does not overwrite the offset still waiting to be restored.
    if (value > 0 || key == m_lastRestoredKey)
        scrollMemory().insert(key, value);
    QScrollBar* bar = m_view->verticalScrollBar();
    // Cards load the next page half a screen before the end, rows 200 units before it.
    const int ahead = m_narrow ? m_view->viewport()->height() / 2 : 200;
    // E.g. a 600-high card viewport loads the next page when fewer than 300 units remain below.
    if (m_loader.hasMore() && !m_loader.loading() && bar->maximum() - value < ahead)
        m_loader.loadMore();
}

void EntryListPane::updateHeader()
{
    const shell::Section section = shell::sectionOf(m_location.path);
    const bool bulk = m_model->bulkMode();
    QString title;
    switch (section) {
    case shell::Section::Journal:
        title = u"Journal"_s;
        break;
    case shell::Section::Pinned:
        title = u"Pinned"_s;
        break;
    case shell::Section::Trash:
        title = u"Trash"_s;
        break;
    default: {
        const QString tag = shell::selectedTag(m_location);
        // A nested tag shows only its last segment, e.g. "work/ideas" is titled "ideas".
        title = tag.isEmpty() ? u"Notes"_s : tag.section(u'/', -1);
        break;
    }
    }
    // In bulk mode the title becomes the selection count, and the count label hides.
    if (bulk) {
        m_title->setText(QString::number(m_model->bulkSelection().size()) + u" selected"_s);
        m_count->hide();
    } else if (m_narrow && section == shell::Section::Notes) {
        // The cards' title counts the notes loaded so far.
        const qsizetype loaded = m_loader.rows().size();
        m_title->setText(title);
        m_count->setText(QString::number(loaded) + (loaded == 1 ? u" note"_s : u" notes"_s));
        m_count->setVisible(loaded > 0);
    } else {
        m_title->setText(title);
        // Elsewhere the count is the loader's total, hidden when it is zero.
        m_count->setText(QString::number(m_loader.totalCount()));
        m_count->setVisible(m_loader.totalCount() > 0);
    }
    m_selectAll->setVisible(bulk);
    m_cancelBulk->setVisible(bulk);
    m_collapse->setVisible(!m_narrow);
    // The list and calendar toggle shows only for the wide Journal outside bulk mode.
    const bool journalToggle = !bulk && !m_narrow && section == shell::Section::Journal;
    m_listToggle->setVisible(journalToggle);
    m_calendarToggle->setVisible(journalToggle);
    m_listToggle->setChecked(!showsCalendar());
    m_calendarToggle->setChecked(showsCalendar());
    // Nothing can be created from Pinned or Trash, nor in bulk mode.
    const bool canCreate = !bulk && section != shell::Section::Pinned && section != shell::Section::Trash;
    m_newEntry->setVisible(canCreate);
    const QString newName = section == shell::Section::Journal ? u"New journal entry"_s : u"New note"_s;
    m_newEntry->setAccessibleName(newName);
    m_newEntry->setToolTip(newName);

    // Chips need the narrow layout, the Notes section, no bulk mode and at least one tag.
    m_chips->setVisible(m_narrow && !bulk && section == shell::Section::Notes && !m_chips->tags().isEmpty());
    m_chips->setSelectedTag(shell::selectedTag(m_location));
    m_retention->setVisible(m_narrow && section == shell::Section::Trash);
    // The empty texts follow the section here, so they are ready whenever showBody picks the empty
    // page.
    updateEmptyTexts(section);
}

void EntryListPane::updateEmptyTexts(shell::Section section)
{
    switch (section) {
    case shell::Section::Trash:
        m_emptyTitle->setText(u"Trash is empty"_s);
        m_emptyHint->setText(m_narrow ? u"Deleted entries will appear here"_s : QString());
        break;
    case shell::Section::Pinned:
        m_emptyTitle->setText(u"No pinned items yet"_s);
        m_emptyHint->setText(m_narrow ? QString() : u"Right-click any note and choose \"Pin to top\""_s);
        break;
    case shell::Section::Journal:
        m_emptyTitle->setText(u"No journal entries yet"_s);
        m_emptyHint->setText(u"Tap the compose button to start"_s);
        break;
    default:
        m_emptyTitle->setText(u"No notes yet"_s);
        m_emptyHint->setText(m_narrow ? u"Create a note to get started"_s
                                      : u"Tap the compose button to start"_s);
        break;
    }
    // An empty hint is hidden so it takes no space under the title.
    m_emptyHint->setVisible(!m_emptyHint->text().isEmpty());
}

void EntryListPane::setNarrow(bool narrow)
{
    if (narrow == m_narrow)
        return;
    m_narrow = narrow;
    // The new cut lengths apply from the next setRows, which the onLoaderChanged call below
    // supplies.
    m_model->setCardShape(narrow);
    // The cast gives both branches of the conditional one type, since the two delegates are
    // different classes.
    m_view->setItemDelegate(narrow ? static_cast<QAbstractItemDelegate*>(m_cardDelegate) : m_delegate);
    m_view->setPullToRefresh(narrow);
    // Cards fade in when the layout switches, even without a model reset.
    if (narrow)
        m_cardDelegate->restartFade();
    restyle();
    // Feeding the loader's rows again rebuilds the items with the new limits and decides anew
    // whether the calendar shows.
    onLoaderChanged();
}

void EntryListPane::setTagIndex(tags::TagIndex* index)
{
    // Only the first non-null index is taken; later calls are ignored.
    if (m_tagIndex || !index)
        return;
    m_tagIndex = index;
    auto follow = [this] {
        m_chips->setTags(m_tagIndex->tags());
        updateHeader();
    };
    connect(index, &tags::TagIndex::changed, this, follow);
    // Called once directly, so the chips are filled before the index first changes.
    follow();
}

void EntryListPane::refreshPulled()
{
    // The list is read again and the other devices' changes are asked for.
    m_refreshing = true;
    m_pullSpinner->show();
    // m_refreshing stays set until onLoaderChanged finds the loader idle and hides the spinner.
    m_ctx.observers.triggerSync();
    m_loader.refresh();
}

void EntryListPane::restyle()
{
    const UiColors c = ThemeService::currentColors();
    QPalette p = palette();
    p.setColor(QPalette::Window, c.bg);
    p.setColor(QPalette::Base, c.bg);
    p.setColor(QPalette::Text, c.text);
    setPalette(p);
    m_view->setPalette(p);
    // Cards get a 28-point title, rows 20.
    m_title->setFont(ThemeService::currentUiFont(m_narrow ? 28 : 20, 700));
    m_title->setStyleSheet(u"color: %1;"_s.arg(c.text.name()));
    m_count->setFont(ThemeService::currentUiFont(13, 400));
    m_count->setStyleSheet(u"color: %1; padding-bottom: 3px;"_s.arg(c.textMuted.name()));
    m_emptyTitle->setFont(ThemeService::currentUiFont(16, 600));
    m_emptyTitle->setStyleSheet(u"color: %1;"_s.arg(c.textSecondary.name()));
    m_emptyHint->setFont(ThemeService::currentUiFont(13, 400));
    m_retention->setFont(ThemeService::currentUiFont(12, 400));
    m_retention->setStyleSheet(u"color: %1;"_s.arg(c.textMuted.name()));
    m_emptyHint->setStyleSheet(u"color: %1;"_s.arg(c.textMuted.name()));
    for (QToolButton* button : {m_newEntry, m_collapse})
        button->setIcon(featherIcon(button->property("glyph").toString(), c.textSecondary, 18));
    // The view toggle: the current view in the accent colours.
    for (QToolButton* button : {m_listToggle, m_calendarToggle}) {
        QIcon icon;
        const QString glyph = button->property("glyph").toString();
        // The Off pixmap is the plain look and the On pixmap the accent look, so the checked
        // toggle stands out.
        icon.addPixmap(featherIcon(glyph, c.textSecondary, 18).pixmap(18, 18), QIcon::Normal, QIcon::Off);
        icon.addPixmap(featherIcon(glyph, c.accent, 18).pixmap(18, 18), QIcon::Normal, QIcon::On);
        button->setIcon(icon);
        button->setStyleSheet(u"QToolButton { border: none; border-radius: 6px; padding: 3px; }"
                              "QToolButton:checked { background: %1; }"_s.arg(c.accentLight.name()));
    }
    for (QToolButton* button : {m_selectAll, m_cancelBulk}) {
        button->setFont(ThemeService::currentUiFont(13, 600));
        button->setStyleSheet(u"color: %1;"_s.arg(c.accent.name()));
    }
    m_rename->setFont(ThemeService::currentUiFont(15, 600));
    m_rename->setStyleSheet(u"background: %1; color: %2;"_s.arg(c.accentLight.name(), c.text.name()));
    m_view->viewport()->update();
}

void EntryListPane::select(const QString& id)
{
    Q_EMIT locationRequested(shell::withSelectedEntryId(m_location, id));
}

void EntryListPane::clearSelectionIf(const QStringList& ids)
{
    // If the open entry is among ids, it is deselected before it leaves the list.
    if (ids.contains(shell::selectedEntryId(m_location)))
        select(QString());
}

QString EntryListPane::headerTitle() const
{
    return m_title->text();
}

bool EntryListPane::bulkMode() const
{
    return m_model->bulkMode();
}

void EntryListPane::setBulkMode(bool on)
{
    // Entering bulk mode always ends a rename, even when bulk mode is already on.
    if (on)
        m_ctx.app.setRenamingEntryId(std::nullopt);
    if (on == m_model->bulkMode())
        return;
    m_model->setBulkMode(on);
    updateHeader();
}

void EntryListPane::toggleBulk(const QString& id)
{
    QSet<QString> selected = m_model->bulkSelection();
    // remove returns false when the id was absent, and then it is added instead.
    if (!selected.remove(id))
        selected.insert(id);
    m_model->setBulkSelection(selected);
    updateHeader();
}

void EntryListPane::onRowActivated(int row, Qt::KeyboardModifiers modifiers)
{
    const EntryListItem& item = m_model->item(row);
    if (item.kind != EntryListItem::Kind::Entry)
        return;
    // Either Control or Meta counts as the modifier.
    const bool ctrl = modifiers & (Qt::ControlModifier | Qt::MetaModifier);
    if (m_model->bulkMode()) {
        toggleBulk(item.id);
        return;
    }
    // A modified click starts bulk mode with this entry plus the open entry if it differs; e.g.
    // with A open, a Ctrl-click on B selects A and B.
    if (ctrl) {
        m_ctx.app.setRenamingEntryId(std::nullopt);
        QSet<QString> selected{item.id};
        const QString open = shell::selectedEntryId(m_location);
        if (!open.isEmpty() && open != item.id)
            selected.insert(open);
        m_model->setBulkMode(true);
        m_model->setBulkSelection(selected);
        updateHeader();
        return;
    }
    select(item.id);
}

store::PinFilter EntryListPane::pinScope() const
{
    // Pins are ordered within a scope: the journal, all notes, or one tag; Pinned and Trash leave
    // the scope empty.
    store::PinFilter scope;
    const QString tag = shell::selectedTag(m_location);
    switch (shell::sectionOf(m_location.path)) {
    case shell::Section::Journal:
        scope.entryType = store::ENTRY_TYPE_JOURNAL.toString();
        break;
    case shell::Section::Notes:
        if (tag.isEmpty())
            scope.entryType = store::ENTRY_TYPE_NOTE.toString();
        else
            scope.tag = tag;
        break;
    default:
        break;
    }
    return scope;
}

void EntryListPane::openRowMenu(int row, const QPoint& globalPos)
{
    const EntryListItem& item = m_model->item(row);
    if (item.kind != EntryListItem::Kind::Entry)
        return;
    if (m_model->bulkMode()) {
        // A right click in bulk mode adds the row to the selection before the bulk menu opens, so
        // the menu's actions include it.
        QSet<QString> selected = m_model->bulkSelection();
        selected.insert(item.id);
        m_model->setBulkSelection(selected);
        updateHeader();
        ContextMenu::popup(this, bulkMenuItems(), globalPos);
        return;
    }
    // showRowMenu is a coroutine, and its task is not awaited here.
    showRowMenu(item.id, globalPos);
}

QCoro::Task<void> EntryListPane::showRowMenu(QString id, QPoint globalPos)
{
    QPointer<EntryListPane> self(this);
    // Pinned state is looked up in the loaded rows, and an id not found counts as unpinned.
    const auto it = std::find_if(m_loader.rows().cbegin(), m_loader.rows().cend(),
                                 [&](const lists::ListRow& r) { return r.entry.id == id; });
    const bool pinned = it != m_loader.rows().cend() && it->entry.isPinned();
    lists::PinnedNeighbours neighbours;
    if (pinned) {
        try {
            auto asking = m_actions.pinnedNeighbours(id, pinScope());
            // For a pinned entry, the neighbours decide which move items appear; a failed lookup
            // leaves both empty, so neither shows.
            neighbours = co_await asking;
        } catch (const std::exception& e) {
            qWarning() << "Pin neighbor lookup failed" << errorMessage(e);
        }
        // The pane may have been destroyed during the await, and then its members must not be
        // touched.
        if (!self)
            co_return;
    }
    MenuItems items = rowMenuItems(id);
    if (pinned) {
        MenuItems withMoves;
        for (const MenuItem& item : items) {
            withMoves.append(item);
            // The move items go right after Unpin, which rowMenuItems adds only for pinned entries
            // outside the trash.
            if (item.label == u"Unpin") {
                if (neighbours.above)
                    withMoves.append({u"Move pin up"_s, u"arrow-up"_s, [self, id] {
                                          if (self)
                                              self->movePin(id, store::PinDirection::Up);
                                      }});
                if (neighbours.below)
                    withMoves.append({u"Move pin down"_s, u"arrow-down"_s, [self, id] {
                                          if (self)
                                              self->movePin(id, store::PinDirection::Down);
                                      }});
            }
        }
        items = withMoves;
    }
    ContextMenu::popup(this, items, globalPos);
}

QCoro::Task<void> EntryListPane::movePin(QString id, store::PinDirection direction)
{
    try {
        auto moving = m_actions.movePin(id, direction, pinScope());
        // A failure is only logged, with the direction in the message.
        co_await moving;
    } catch (const std::exception& e) {
        qWarning() << (direction == store::PinDirection::Up ? "Pin move up failed:" : "Pin move down failed:")
                   << errorMessage(e);
    }
}

MenuItems EntryListPane::rowMenuItems(const QString& id)
{
    QPointer<EntryListPane> self(this);
    const auto it = std::find_if(m_loader.rows().cbegin(), m_loader.rows().cend(),
                                 [&](const lists::ListRow& r) { return r.entry.id == id; });
    const bool pinned = it != m_loader.rows().cend() && it->entry.isPinned();
    // The current icon is handed to the picker; an entry not among the rows has none.
    const std::optional<QString> icon = it != m_loader.rows().cend() ? it->entry.icon : std::nullopt;
    // guarded wraps each action so it runs only while the pane exists, passing the pane in instead
    // of a captured this.
    auto guarded = [self](std::function<void(EntryListPane&)> fn) {
        return [self, fn] {
            if (self)
                fn(*self);
        };
    };
    MenuItems items;
    items.append({u"Open"_s, u"external-link"_s, guarded([id](EntryListPane& p) { p.select(id); })});
    items.append({u"Select"_s, u"check-square"_s, guarded([id](EntryListPane& p) {
                      p.m_ctx.app.setRenamingEntryId(std::nullopt);
                      p.m_model->setBulkMode(true);
                      p.m_model->setBulkSelection({id});
                      p.updateHeader();
                  })});
    // The trash menu offers only Open, Select, Copy link, Restore and Delete Forever.
    if (shell::sectionOf(m_location.path) == shell::Section::Trash) {
        items.append(
            {u"Copy link"_s, u"external-link"_s, guarded([id](EntryListPane& p) { p.copyLink(id); })});
        MenuItem restore{u"Restore"_s, u"rotate-ccw"_s, guarded([id](EntryListPane& p) {
                             // Restoring deselects the entry first if it is open.
                             p.clearSelectionIf({id});
                             p.m_actions.restore({id});
                         })};
        restore.separator = true;
        items.append(restore);
        MenuItem deleteItem{u"Delete Forever"_s, u"trash-2"_s,
                            guarded([id](EntryListPane& p) { p.confirmDeleteForever({id}, false); })};
        deleteItem.destructive = true;
        items.append(deleteItem);
        return items;
    }
    items.append(
        {u"Rename"_s, u"edit-3"_s, guarded([id](EntryListPane& p) { p.m_ctx.app.setRenamingEntryId(id); })});
    items.append({u"Change icon"_s, u"feather"_s,
                  guarded([id, icon](EntryListPane& p) { p.pickIcon({id}, icon, "Icon update failed:"); })});
    items.append(
        {pinned ? u"Unpin"_s : u"Pin to top"_s, u"bookmark"_s, guarded([id, pinned](EntryListPane& p) {
             // The lambda captures nothing and keeps its state in its parameters, which the
             // coroutine frame holds across the await after the menu's closure is gone.
             auto run = [](lists::EntryActions& actions, QString entry, bool unpin) -> QCoro::Task<void> {
                 try {
                     if (unpin) {
                         auto doing = actions.unpin({entry});
                         co_await doing;
                     } else {
                         auto doing = actions.pin({entry});
                         co_await doing;
                     }
                 } catch (const std::exception& e) {
                     qWarning() << "Pin toggle failed:" << errorMessage(e);
                 }
             };
             // pinned is the state when the menu was built, so the item pins or unpins as its
             // label says.
             run(p.m_actions, id, pinned);
         })});
    items.append({u"Copy link"_s, u"external-link"_s, guarded([id](EntryListPane& p) { p.copyLink(id); })});
    MenuItem duplicate{u"Duplicate"_s, u"copy"_s, guarded([id](EntryListPane& p) {
                           // Same pattern; the QPointer lets the copy's selection be skipped if
                           // the pane is gone after the await.
                           auto run = [](QPointer<EntryListPane> pane, QString entry) -> QCoro::Task<void> {
                               try {
                                   auto copying = pane->m_actions.duplicate({entry});
                                   const QStringList copies = co_await copying;
                                   // Only the first copy is opened.
                                   if (pane && !copies.isEmpty())
                                       pane->select(copies.first());
                               } catch (const std::exception& e) {
                                   qWarning() << "Duplicate failed:" << errorMessage(e);
                               }
                           };
                           run(&p, id);
                       })};
    duplicate.separator = true;
    items.append(duplicate);
    MenuItem trash{u"Move to Trash"_s, u"trash-2"_s,
                   guarded([id](EntryListPane& p) { p.confirmTrash({id}, false); })};
    trash.separator = true;
    trash.destructive = true;
    items.append(trash);
    return items;
}

MenuItems EntryListPane::bulkMenuItems()
{
    QPointer<EntryListPane> self(this);
    // bulk builds an action that runs fn on the current selection through runBulk, which ends bulk
    // mode afterwards.
    auto bulk = [self](const char* phrase,
                       std::function<QCoro::Task<void>(lists::EntryActions&, QStringList)> fn) {
        return [self, phrase, fn] {
            if (self)
                self->runBulk(phrase, [self, fn](QStringList ids) { return fn(self->m_actions, ids); });
        };
    };
    MenuItems items;
    if (shell::sectionOf(m_location.path) == shell::Section::Trash) {
        items.append({u"Restore"_s, u"rotate-ccw"_s, [self] {
                          if (!self)
                              return;
                          // The ids are taken to deselect an open entry; runBulk reads the
                          // selection again for the action itself.
                          const QStringList ids = self->m_model->bulkSelection().values();
                          self->clearSelectionIf(ids);
                          self->runBulk("Bulk restore failed:", [self](QStringList chosen) {
                              return self->m_actions.restore(chosen);
                          });
                      }});
        MenuItem deleteItem{u"Delete Forever"_s, u"trash-2"_s, [self] {
                                if (self)
                                    self->confirmDeleteForever(self->m_model->bulkSelection().values(), true);
                            }};
        deleteItem.separator = true;
        deleteItem.destructive = true;
        items.append(deleteItem);
        return items;
    }
    items.append(
        {u"Pin to top"_s, u"bookmark"_s,
         bulk("Bulk pin failed:", [](lists::EntryActions& a, QStringList ids) { return a.pin(ids); })});
    items.append(
        {u"Unpin"_s, u"bookmark"_s,
         bulk("Bulk unpin failed:", [](lists::EntryActions& a, QStringList ids) { return a.unpin(ids); })});
    items.append({u"Change icon"_s, u"feather"_s, [self] {
                      // Nothing happens with an empty selection, and the picker opens with no
                      // current icon.
                      if (!self || self->m_model->bulkSelection().isEmpty())
                          return;
                      self->pickIcon(self->m_model->bulkSelection().values(), std::nullopt,
                                     "Bulk icon update failed:");
                  }});
    MenuItem duplicate{
        u"Duplicate"_s, u"copy"_s,
        bulk("Bulk duplicate failed:", [](lists::EntryActions& a, QStringList ids) -> QCoro::Task<void> {
            auto copying = a.duplicate(ids);
            co_await copying;
        })};
    duplicate.separator = true;
    items.append(duplicate);
    MenuItem trash{u"Move to Trash"_s, u"trash-2"_s, [self] {
                       if (self)
                           self->confirmTrash(self->m_model->bulkSelection().values(), true);
                   }};
    trash.separator = true;
    trash.destructive = true;
    items.append(trash);
    return items;
}

QCoro::Task<void> EntryListPane::runBulk(const char* failurePhrase,
                                         std::function<QCoro::Task<void>(QStringList)> action)
{
    QPointer<EntryListPane> self(this);
    // The selection is copied before the await, so changes made while the action runs do not alter
    // which entries it touches.
    const QStringList ids = m_model->bulkSelection().values();
    try {
        auto running = action(ids);
        co_await running;
    } catch (const std::exception& e) {
        qWarning() << failurePhrase << errorMessage(e);
    }
    // Bulk mode ends whether the action succeeded or failed, as long as the pane still exists.
    if (self)
        self->setBulkMode(false);
}

QCoro::Task<void> EntryListPane::confirmTrash(QStringList ids, bool bulk)
{
    QPointer<EntryListPane> self(this);
    // Bulk requests pass the number of entries, single ones 0.
    auto asking = shell::confirm(lists::moveToTrashRequest(bulk ? ids.size() : 0));
    const bool yes = co_await asking;
    // If the user declines or the pane is gone, nothing changes.
    if (!self || !yes)
        co_return;
    clearSelectionIf(ids);
    if (bulk) {
        // Bulk goes through runBulk so that bulk mode ends afterwards; a single entry is trashed
        // directly, and failures are only logged.
        auto running = runBulk("Bulk delete failed:",
                               [self](QStringList chosen) { return self->m_actions.moveToTrash(chosen); });
        co_await running;
        co_return;
    }
    try {
        auto trashing = m_actions.moveToTrash(ids);
        co_await trashing;
    } catch (const std::exception& e) {
        qWarning() << "Move to trash failed:" << errorMessage(e);
    }
}

QCoro::Task<void> EntryListPane::confirmDeleteForever(QStringList ids, bool bulk)
{
    QPointer<EntryListPane> self(this);
    auto asking = shell::confirm(lists::deleteForeverRequest(bulk ? ids.size() : 0));
    const bool yes = co_await asking;
    if (!self || !yes)
        co_return;
    // As with the trash: the open entry is deselected, then bulk runs through runBulk and a single
    // entry is deleted directly.
    clearSelectionIf(ids);
    if (bulk) {
        auto running = runBulk("Bulk delete forever failed:",
                               [self](QStringList chosen) { return self->m_actions.deleteForever(chosen); });
        co_await running;
        co_return;
    }
    try {
        auto deleting = m_actions.deleteForever(ids);
        co_await deleting;
    } catch (const std::exception& e) {
        qWarning() << "Delete forever failed:" << errorMessage(e);
    }
}

void EntryListPane::pickIcon(QStringList ids, std::optional<QString> current, const char* failurePhrase)
{
    QPointer<EntryListPane> self(this);
    // The picker calls back with the chosen icon, possibly none; the callback checks that the pane
    // still exists.
    IconPicker::open(window(), current, [self, ids, failurePhrase](std::optional<QString> chosen) {
        if (!self)
            return;
        auto run = [](QPointer<EntryListPane> pane, QStringList entries, std::optional<QString> icon,
                      const char* phrase, bool bulk) -> QCoro::Task<void> {
            try {
                auto setting = pane->m_actions.setIcon(entries, icon);
                co_await setting;
            } catch (const std::exception& e) {
                qWarning() << phrase << errorMessage(e);
            }
            if (pane && bulk)
                pane->setBulkMode(false);
        };
        // Bulk mode is read when the choice is made, so only a change made in bulk mode ends bulk
        // mode afterwards.
        run(self, ids, chosen, failurePhrase, self->m_model->bulkMode());
    });
}

void EntryListPane::copyLink(const QString& id)
{
    QClipboard* clipboard = QApplication::clipboard();
    // Without a clipboard the failure is logged and no toast is shown.
    if (!clipboard) {
        qWarning() << "Clipboard write failed:"
                   << "no clipboard";
        return;
    }
    // The link is the note scheme followed by the entry id.
    clipboard->setText(u"penlet://note/"_s + id);
    shell::Toast toast;
    toast.type = u"success"_s;
    toast.message = u"Link copied"_s;
    toast.dedupeKey = u"copy-link"_s;
    shell::emitToast(toast);
}

QCoro::Task<void> EntryListPane::createEntry()
{
    QPointer<EntryListPane> self(this);
    // In Journal a journal entry is created; elsewhere a note, with the selected tag when there is
    // one.
    const bool journal = shell::sectionOf(m_location.path) == shell::Section::Journal;
    const QString tag = shell::selectedTag(m_location);
    try {
        auto creating = journal ? m_actions.createJournalEntry() : m_actions.createNote(tag);
        const QString id = co_await creating;
        // markNewEntry runs even if the pane is gone; only the selection needs the pane.
        editing::markNewEntry(id);
        if (self)
            select(id);
    } catch (const std::exception& e) {
        qWarning() << "Create entry failed:" << errorMessage(e);
    }
}

void EntryListPane::startRename(const QString& id)
{
    // The id is kept even when its row is not listed, so onLoaderChanged tries again once it
    // appears.
    m_renamingId = id;
    const int row = id.isEmpty() ? -1 : m_model->rowOfEntry(id);
    if (row < 0) {
        m_rename->hide();
        return;
    }
    const QRect visual = m_view->visualRect(m_model->index(row));
    const QRect rect = m_narrow ? EntryCardDelegate::titleRect(visual) : EntryRowDelegate::titleRect(visual);
    // The field reaches 4 units left of the title, 64 further right, and 2 above and below.
    m_rename->setGeometry(rect.adjusted(-4, -2, 64, 2));
    // Text and focus are set only when the field first appears, so placing it again after a loader
    // change keeps what has been typed.
    if (!m_rename->isVisible()) {
        const auto it = std::find_if(m_loader.rows().cbegin(), m_loader.rows().cend(),
                                     [&](const lists::ListRow& r) { return r.entry.id == id; });
        m_rename->setText(it != m_loader.rows().cend() ? entries::extractNoteTitle(it->content) : QString());
        m_rename->show();
        // Focus and select-all are deferred to the next event loop turn, once the field is shown.
        QTimer::singleShot(0, m_rename, [this] {
            m_rename->setFocus();
            m_rename->selectAll();
        });
    }
}

void EntryListPane::finishRename(bool submit)
{
    const QString id = m_renamingId;
    const QString text = m_rename->text();
    // State is cleared and the store's renaming id reset before any check, so Escape and a failed
    // check both just close the field.
    m_renamingId.clear();
    m_rename->hide();
    m_ctx.app.setRenamingEntryId(std::nullopt);
    // A rename needs a submit, an id, the master key and an entry still in the list.
    if (!submit || id.isEmpty() || !m_ctx.app.hasMasterKey() || m_model->rowOfEntry(id) < 0)
        return;
    auto run = [](lists::EntryActions& actions, QString entry, QString title) -> QCoro::Task<void> {
        try {
            auto renaming = actions.rename(entry, title);
            co_await renaming;
        } catch (const std::exception& e) {
            qWarning() << "Rename failed:" << errorMessage(e);
            shell::Toast toast;
            toast.type = u"error"_s;
            toast.message = u"Could not rename note"_s;
            toast.dedupeKey = u"rename-error"_s;
            shell::emitToast(toast);
        }
    };
    // The task is not awaited; a failure is logged and reported in an error toast.
    run(m_actions, id, text);
    // Only a submitted rename hands focus back to the list.
    m_view->setFocus();
}

bool EntryListPane::eventFilter(QObject* watched, QEvent* event)
{
    // Return and Enter submit and Escape cancels; both are consumed so the line edit does not also
    // react.
    if (watched == m_rename && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            finishRename(true);
            return true;
        }
        if (key->key() == Qt::Key_Escape) {
            finishRename(false);
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace penlet::ui
