#pragma once

#include "core/search/SearchResult.h"

#include <QWidget>

namespace penlet::ui {

// One result of the search palette: the "book" (journal) or "file-text" (note) glyph, the title
// ("Untitled" when none) and the snippet on one line each, and a "Journal" or "Notes" badge.
// Hovering asks to be selected, a press asks to be opened; the palette decides.
class SearchResultRow : public QWidget
{
    Q_OBJECT

public:
    SearchResultRow(const search::SearchResult& result, QWidget* parent = nullptr);

    const search::SearchResult& result() const { return m_result; }
    QString shownTitle() const;
    void setSnippet(const QString& snippet);
    const QString& snippet() const { return m_snippet; }
    void setSelected(bool selected);
    bool isSelected() const { return m_selected; }

    QSize sizeHint() const override;

Q_SIGNALS:
    void hovered();
    void pressed();

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    search::SearchResult m_result;
    QString m_snippet;
    bool m_selected = false;
};

} // namespace penlet::ui
