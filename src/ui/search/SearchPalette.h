#pragma once

#include "core/search/SearchResult.h"
#include "core/shell/Location.h"

#include <QCoroTask>
#include <QHash>
#include <QList>
#include <QSet>
#include <QWidget>

class QLabel;
class QLineEdit;
class QScrollArea;
class QVariantAnimation;
class QVBoxLayout;

namespace penlet::search {
class SearchService;
}
namespace penlet::shell {
class AppStore;
}
namespace penlet::store {
class LocalDb;
}

namespace penlet::ui {

class SearchResultRow;

// What the palette searches with; all must outlive it.
struct SearchPaletteContext
{
    search::SearchService& search;
    shell::AppStore& app;       // database readiness, the master key, syncVersion
    store::LocalDb& localDb;    // snippets of the shown results
};

// The search palette over the window: a backdrop ("Close search") and a card at most 560 wide,
// 80 below the top, holding the field ("Search notes") and the state area or the results. Opening
// fades the card in while it slides down; the first opening after unlocking builds the index.
// Every change of the text, of syncVersion and of the index (requery()) queries again. Keys in
// the field: Up/Down move the selection (stopping at the ends), Enter opens it, Escape closes.
class SearchPalette : public QWidget
{
    Q_OBJECT

public:
    // Covers `parent` and follows its size.
    SearchPalette(SearchPaletteContext context, QWidget* parent);
    ~SearchPalette() override;

    // Queries the current text again (the index changed).
    void requery();

    // What the state area says now; empty while it shows results or nothing.
    QString stateText() const;
    QList<SearchResultRow*> rows() const { return m_rows; }
    int selectedRow() const { return m_selected; }
    bool readingSnippets() const { return !m_reading.isEmpty(); }

Q_SIGNALS:
    void closeRequested();
    // A result was chosen: its entry in the journal section (journal entries) or in notes.
    void openRequested(const shell::Location& location);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QCoro::Task<void> buildIndex();
    QCoro::Task<void> loadSnippets(QStringList ids);
    void showResults(const QList<search::SearchResult>& results);
    void select(int row);
    void open(int row);
    void updateState();
    void placeCard();
    void restyle();

    SearchPaletteContext m_ctx;
    QWidget* m_card;
    QLineEdit* m_field;
    QLabel* m_glyph;
    QWidget* m_divider;
    QLabel* m_state;
    QScrollArea* m_scroll;
    QWidget* m_list;
    QVBoxLayout* m_listLayout;
    QVariantAnimation* m_opening;
    qreal m_slide = 0; // how far above its resting place the card still is
    bool m_building = false;
    QList<SearchResultRow*> m_rows;
    int m_selected = -1;
    // Snippets of this opening, by entry id; ids being read are in m_reading.
    QHash<QString, QString> m_snippets;
    QSet<QString> m_reading;
};

} // namespace penlet::ui
