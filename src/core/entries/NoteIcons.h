#pragma once

#include <QString>
#include <QStringView>

#include <array>

// The catalogue of note icons. Names are glyph identifiers of the application's icon set; the
// widget layer turns them into pixmaps.
namespace penlet::entries {

struct NoteIcon
{
    QStringView name;
    QStringView label;
};

inline constexpr std::array<NoteIcon, 20> NOTE_ICONS = {{
    {u"file-text", u"Document"},
    {u"star", u"Star"},
    {u"heart", u"Heart"},
    {u"bookmark", u"Bookmark"},
    {u"flag", u"Flag"},
    {u"zap", u"Idea"},
    {u"briefcase", u"Work"},
    {u"home", u"Home"},
    {u"coffee", u"Coffee"},
    {u"music", u"Music"},
    {u"camera", u"Camera"},
    {u"gift", u"Gift"},
    {u"globe", u"Travel"},
    {u"book", u"Book"},
    {u"check-circle", u"Done"},
    {u"alert-circle", u"Important"},
    {u"tag", u"Tag"},
    {u"hash", u"Hash"},
    {u"code", u"Code"},
    {u"search", u"Search"},
}};

// Drawn for an entry without an icon.
inline constexpr QStringView DEFAULT_NOTE_ICON = u"file-text";

// The picker's "Default" choice, which clears the icon, is drawn with this glyph.
inline constexpr QStringView DEFAULT_ICON_CHOICE_GLYPH = u"circle";

// The glyph to draw for an entry's icon column (null or empty: none).
inline QString noteIconGlyph(const QString& icon)
{
    return icon.isEmpty() ? DEFAULT_NOTE_ICON.toString() : icon;
}

} // namespace penlet::entries
