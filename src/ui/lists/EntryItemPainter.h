#pragma once

#include "ui/theme/Colors.h"

#include <QRect>

class QPainter;
class QString;

namespace penlet::ui {

class EntryListModel;
struct EntryListItem;

// The sizes in which a list row and a narrow-layout card differ: the card draws the same parts a
// little larger.
struct EntryItemLook
{
    int glyphTop;    // a lead glyph's offset below the lead column's top
    int dayFontSize; // the day of a dated entry
    int dayFontWeight;
    int dayHeight;
    int titleFontSize;
    int ageWidth; // the age, right-aligned at the texts' right edge
    int subtitleFontSize;
    int subtitleGap;    // between the title and the subtitle
    int subtitleHeight; // two lines
    int subtitleSlack;  // room kept free at the end of the second line before it is elided

    static const EntryItemLook ROW;  // a list row
    static const EntryItemLook CARD; // a card of the narrow layout
};

// Paints what a list row and a card share: a month heading, the lead column (in bulk mode the
// check glyph, else the weekday and day of a dated entry or the icon of a note) and the texts
// (the age, the title with a bookmark when pinned, up to two lines of subtitle).
class EntryItemPainter
{
public:
    EntryItemPainter(QPainter& painter, const UiColors& colors, const EntryItemLook& look);

    void paintHeading(const QRect& rect, const QString& heading) const;
    void paintLead(const QRect& lead, const EntryListItem& item, const EntryListModel& model) const;
    // `title` is where the title sits; the age and the subtitle reach to `right`.
    void paintTexts(const QRect& title, int right, const EntryListItem& item) const;

private:
    QPainter& m_painter;
    const UiColors& m_colors;
    const EntryItemLook& m_look;
    qreal m_dpr;
};

} // namespace penlet::ui
