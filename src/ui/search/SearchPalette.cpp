/*
 * Shows a full-window overlay with a centred card that holds a search field, a state line and a
 * scrolling list of result rows. requery runs on every text change, sync change and master-key
 * change; it queries the search service, and showResults rebuilds every row. Rows reuse snippet
 * text cached in m_snippets and fetch the rest in one batch through loadSnippets, while m_reading
 * stops ids already being read from being fetched twice. updateState chooses between the state
 * message and the list, sizes the list and places the card again. An event filter on the field
 * gives keyboard control and also keeps the overlay sized to its parent. When the database is
 * ready and a key is held but the index is not built, the constructor starts the build and
 * requeries when it ends.
 */
#include "ui/search/SearchPalette.h"

#include "core/common/Error.h"
#include "core/crypto/MasterKey.h"
#include "core/search/ResultSnippets.h"
#include "core/search/SearchService.h"
#include "core/shell/AppStore.h"
#include "ui/search/SearchResultRow.h"
#include "ui/theme/Icons.h"
#include "ui/theme/ThemeService.h"

#include <QCoroFuture>
#include <QEasingCurve>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QScrollArea>
#include <QTimer>
#include <QVariantAnimation>
#include <QtDebug>

using namespace Qt::StringLiterals;

namespace penlet::ui {
namespace {

// The card is at most this wide, with its top this far below the palette's top.
constexpr int kMaxWidth = 560;
constexpr int kTop = 80;
// The card starts this many units above its rest position and slides down over the opening.
constexpr int kSlide = 8;
constexpr int kOpeningMs = 140;
// The list grows to this height and scrolls beyond it.
constexpr int kMaxResultsHeight = 480;

search::SharedKey sharedKey(const shell::AppStore& app)
{
    // A key that tests false makes loadSnippets return without reading.
    return app.sharedMasterKey();
}

} // namespace

SearchPalette::SearchPalette(SearchPaletteContext context, QWidget* parent)
    : QWidget(parent)
    , m_ctx(context)
    , m_card(new QWidget(this))
    , m_field(new QLineEdit(m_card))
    , m_glyph(new QLabel(m_card))
    , m_divider(new QWidget(m_card))
    , m_state(new QLabel(m_card))
    , m_scroll(new QScrollArea(m_card))
    , m_list(new QWidget)
    , m_listLayout(new QVBoxLayout(m_list))
    , m_opening(new QVariantAnimation(this))
{
    setAccessibleName(u"Close search"_s);
    m_card->setObjectName(u"searchCard"_s);
    m_card->setAccessibleName(u"Search palette"_s);
    m_card->setAttribute(Qt::WA_StyledBackground);
    m_field->setAccessibleName(u"Search notes"_s);
    m_field->setPlaceholderText(u"Type to search..."_s);
    m_field->setFrame(false);
    // The field's key presses go through eventFilter for Escape, Enter and the arrow keys.
    m_field->installEventFilter(this);
    m_divider->setObjectName(u"searchDivider"_s);
    m_divider->setFixedHeight(1);
    m_state->setObjectName(u"searchState"_s);
    m_state->setAlignment(Qt::AlignCenter);
    m_state->setContentsMargins(16, 18, 16, 20);

    m_listLayout->setContentsMargins(0, 6, 0, 6);
    m_listLayout->setSpacing(0);
    // Rows are inserted before this stretch by index, so they stay packed at the top.
    m_listLayout->addStretch(1);
    m_scroll->setWidget(m_list);
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The scroll area takes no focus, so the keyboard stays in the field.
    m_scroll->setFocusPolicy(Qt::NoFocus);

    auto* fieldRow = new QHBoxLayout;
    fieldRow->setContentsMargins(16, 12, 16, 12);
    fieldRow->setSpacing(10);
    fieldRow->addWidget(m_glyph);
    fieldRow->addWidget(m_field, 1);
    auto* column = new QVBoxLayout(m_card);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addLayout(fieldRow);
    column->addWidget(m_divider);
    column->addWidget(m_state);
    column->addWidget(m_scroll);

    // Each of these triggers runs the whole query again.
    connect(m_field, &QLineEdit::textChanged, this, &SearchPalette::requery);
    connect(&m_ctx.app, &shell::AppStore::syncVersionChanged, this, &SearchPalette::requery);
    connect(&m_ctx.app, &shell::AppStore::masterKeyChanged, this, &SearchPalette::requery);
    if (ThemeService* theme = ThemeService::current()) {
        connect(theme, &ThemeService::themeChanged, this, &SearchPalette::restyle);
        connect(theme, &ThemeService::fontsChanged, this, &SearchPalette::restyle);
    }
    restyle();

    // Fades in while sliding down the last few units; the spring settles with a slight overshoot.
    auto* fade = new QGraphicsOpacityEffect(m_card);
    fade->setOpacity(0);
    m_card->setGraphicsEffect(fade);
    m_slide = kSlide;
    m_opening->setDuration(kOpeningMs);
    m_opening->setStartValue(0.0);
    m_opening->setEndValue(1.0);
    connect(m_opening, &QVariantAnimation::valueChanged, this, [this, fade](const QVariant& value) {
        const qreal t = value.toReal();
        QEasingCurve spring(QEasingCurve::OutBack);
        spring.setOvershoot(1.2);
        fade->setOpacity(t);
        // Example: at t = 0 the offset is 8, so the card sits at y 72; at t = 1 it is 0, so y 80.
        // OutBack passes 1 before settling, so the card dips a little below 80 first.
        m_slide = kSlide * (1.0 - spring.valueForProgress(t));
        placeCard();
    });
    connect(m_opening, &QVariantAnimation::finished, this, [this] {
        m_slide = 0;
        m_card->setGraphicsEffect(nullptr); // no offscreen pass once it stands still
        placeCard();
    });

    // The overlay covers its parent, and the filter keeps it that size after resizes.
    setGeometry(parent->rect());
    parent->installEventFilter(this);
    // Run before the animation starts so the first placement already has the right height.
    updateState();
    m_opening->start();
    // The field takes the keyboard on the next turn of the event loop, once the palette is shown.
    QTimer::singleShot(0, m_field, [field = m_field] { field->setFocus(Qt::PopupFocusReason); });

    if (m_ctx.app.isDbReady() && m_ctx.app.hasMasterKey() && !m_ctx.search.isReady())
        buildIndex();
}

SearchPalette::~SearchPalette() = default;

QCoro::Task<void> SearchPalette::buildIndex()
{
    QPointer<SearchPalette> self(this);
    // While set, the state line reads "Indexing notes…" whatever the index reports.
    m_building = true;
    updateState();
    try {
        // A build already running (another opening) is joined rather than repeated.
        auto building = m_ctx.search.build(sharedKey(m_ctx.app));
        co_await building;
    } catch (const std::exception& e) {
        // A failed build is only logged; the palette still leaves the building state and
        // requeries.
        qWarning() << "search build failed:" << errorMessage(e);
    }
    if (!self)
        co_return;
    m_building = false;
    requery();
}

void SearchPalette::requery()
{
    const QString text = m_field->text();
    const bool blank = text.trimmed().isEmpty();
    // Blank text or no key gives an empty list, which also clears the old rows.
    showResults(blank || !m_ctx.app.hasMasterKey() ? QList<search::SearchResult>() : m_ctx.search.query(text));
}

void SearchPalette::showResults(const QList<search::SearchResult>& results)
{
    // Deleting the old rows also ends their hover and press connections.
    qDeleteAll(m_rows);
    m_rows.clear();
    m_selected = -1;
    QStringList missing;
    for (const search::SearchResult& result : results) {
        auto* row = new SearchResultRow(result, m_list);
        // Each row's callbacks capture its position, which select and open use as an index into
        // m_rows.
        const int index = int(m_rows.size());
        connect(row, &SearchResultRow::hovered, this, [this, index] { select(index); });
        connect(row, &SearchResultRow::pressed, this, [this, index] { open(index); });
        // A cached entry may be an empty string for a note that could not be read; it is used as
        // it stands.
        if (const auto cached = m_snippets.constFind(result.id); cached != m_snippets.cend())
            row->setSnippet(*cached);
        else if (!m_reading.contains(result.id))
            missing.append(result.id);
        m_listLayout->insertWidget(index, row);
        // A layout shows a new child only on the next turn of the event loop, so the row is shown
        // now.
        row->show(); // a layout shows a new child only on the next turn of the event loop
        m_rows.append(row);
    }
    // The first result is preselected so Enter opens it at once.
    select(m_rows.isEmpty() ? -1 : 0);
    updateState();
    if (!missing.isEmpty())
        loadSnippets(missing);
}

QCoro::Task<void> SearchPalette::loadSnippets(QStringList ids)
{
    QPointer<SearchPalette> self(this);
    const search::SharedKey key = sharedKey(m_ctx.app);
    // With no key, the ids are not marked as being read, so the next showResults asks for them
    // again.
    if (!key)
        co_return;
    // Marked before the await, so a requery during the read does not start a second read for them.
    for (const QString& id : ids)
        m_reading.insert(id);
    QHash<QString, QString> snippets;
    try {
        auto reading = search::readResultSnippets(m_ctx.localDb, ids, key);
        snippets = co_await reading;
    } catch (const std::exception&) {
        // Unreadable now: the results show their titles only for this opening.
        for (const QString& id : ids)
            snippets.insert(id, QString());
    }
    if (!self)
        co_return;
    // Ids missing from the returned hash are unmarked but not cached, so a later showResults
    // requests them again.
    for (const QString& id : ids) {
        m_reading.remove(id);
        if (const auto found = snippets.constFind(id); found != snippets.cend())
            m_snippets.insert(id, *found);
    }
    // Every current row is updated, because the rows may have been rebuilt during the await;
    // value() gives an empty snippet for ids not cached.
    for (SearchResultRow* row : std::as_const(m_rows))
        row->setSnippet(m_snippets.value(row->result().id));
    updateState();
}

void SearchPalette::select(int row)
{
    // Reselecting the same row does nothing, but -1 always passes so it can clear the selection.
    if (row == m_selected && row >= 0)
        return;
    if (m_selected >= 0 && m_selected < m_rows.size())
        m_rows[m_selected]->setSelected(false);
    m_selected = row;
    if (row >= 0 && row < m_rows.size()) {
        m_rows[row]->setSelected(true);
        // Zero margins scroll only as far as needed to show the whole row.
        m_scroll->ensureWidgetVisible(m_rows[row], 0, 0);
    }
}

void SearchPalette::open(int row)
{
    if (row < 0 || row >= m_rows.size())
        return;
    const search::SearchResult& result = m_rows[row]->result();
    // Only an entry type of "journal" opens in Journal; anything else opens in Notes.
    const shell::Section section =
        result.entryType == u"journal" ? shell::Section::Journal : shell::Section::Notes;
    Q_EMIT openRequested(shell::entryLocation(section, result.id));
}

QString SearchPalette::stateText() const
{
    // Checked in order: no key, then building, then blank text, then no results; an empty string
    // means show the list, if any.
    if (!m_ctx.app.hasMasterKey())
        return u"Sign in to search."_s;
    // Until the palette has heard the build finish, even if the index is already installed.
    if (m_building)
        return u"Indexing notes\u2026"_s;
    if (m_field->text().trimmed().isEmpty())
        return {};
    if (m_rows.isEmpty())
        return u"No results."_s;
    return {};
}

void SearchPalette::updateState()
{
    const QString text = stateText();
    m_state->setText(text);
    m_state->setVisible(!text.isEmpty());
    // The list shows only when there is no message and at least one row.
    const bool listed = text.isEmpty() && !m_rows.isEmpty();
    m_scroll->setVisible(listed);
    m_divider->setVisible(!text.isEmpty() || listed);
    if (listed) {
        // Example: with margins 6 + 6 and rows 60 high, three rows give 192; fifteen give 912,
        // capped at 480 with scrolling.
        int height = m_listLayout->contentsMargins().top() + m_listLayout->contentsMargins().bottom();
        for (const SearchResultRow* row : std::as_const(m_rows))
            height += row->height();
        m_scroll->setFixedHeight(std::min(kMaxResultsHeight, height));
    }
    placeCard();
}

void SearchPalette::placeCard()
{
    // Example: a 400-wide palette gives a 368-wide card at x 16; a 1200-wide one gives 560 at x
    // 320.
    const int width = std::min(kMaxWidth, this->width() - 32);
    // Activating the layout first makes sizeHint reflect widgets whose visibility has just
    // changed.
    m_card->layout()->activate();
    const int height = m_card->layout()->sizeHint().height();
    m_card->setGeometry((this->width() - width) / 2, kTop - qRound(m_slide), width, height);
}

void SearchPalette::restyle()
{
    const UiColors c = ThemeService::currentColors();
    m_glyph->setPixmap(featherPixmap(u"search"_s, c.textMuted, 18, devicePixelRatioF()));
    if (ThemeService* theme = ThemeService::current()) {
        m_field->setFont(theme->uiFont(16));
        m_state->setFont(theme->uiFont(14));
    }
    m_card->setStyleSheet(
        QStringLiteral("QWidget#searchCard { background: %1; border: 1px solid %2; border-radius: 16px; }"
                       " QLineEdit { background: transparent; color: %3; border: none; }"
                       " QWidget#searchDivider { background: %2; }"
                       " QLabel#searchState { color: %4; background: transparent; }"
                       " QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }")
            .arg(c.surface.name(), c.border.name(), c.text.name(), c.textMuted.name()));
    update();
}

void SearchPalette::resizeEvent(QResizeEvent*)
{
    placeCard();
}

void SearchPalette::paintEvent(QPaintEvent*)
{
    // The backdrop dims everything under the palette with black at 35% opacity.
    QPainter(this).fillRect(rect(), QColor(0, 0, 0, int(0.35 * 255)));
}

void SearchPalette::mousePressEvent(QMouseEvent* event)
{
    // A press outside the card, on the backdrop, asks to close the palette.
    if (!m_card->geometry().contains(event->position().toPoint()))
        Q_EMIT closeRequested();
}

bool SearchPalette::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == parentWidget() && event->type() == QEvent::Resize)
        setGeometry(parentWidget()->rect());
    if (watched == m_field && event->type() == QEvent::KeyPress) {
        switch (static_cast<QKeyEvent*>(event)->key()) {
        case Qt::Key_Escape:
            Q_EMIT closeRequested();
            return true;
        case Qt::Key_Return:
        case Qt::Key_Enter:
            // With nothing selected, m_selected is -1 and open ignores it.
            open(m_selected);
            return true;
        case Qt::Key_Down:
            // The arrow keys stop at either end without wrapping and are consumed, so the field's
            // cursor does not move.
            if (m_selected + 1 < m_rows.size())
                select(m_selected + 1);
            return true;
        case Qt::Key_Up:
            if (m_selected > 0)
                select(m_selected - 1);
            return true;
        default:
            break;
        }
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace penlet::ui
