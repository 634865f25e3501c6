/*
 * Translates the twelve synced settings between stored text and the SyncedSettings struct, along
 * two paths. readSyncedSettings walks syncedSettingNames, reads "penlet.<name>" for each and
 * passes the value to applyLocalValue, which never rejects anything: a missing or unknown value
 * becomes that field's default. acceptRowValue is the strict path for settings rows; it answers
 * normalised text or nothing and changes no state. settingText and the private assign convert a
 * field to text and back, each by branching on the name.
 */
#include "core/shell/SyncedSettings.h"

#include "core/common/PreferenceStorage.h"
#include "core/entries/DateTimeFormats.h"

#include <cmath>

namespace penlet::shell {

namespace {

const QString TRUE_TEXT = QStringLiteral("true");
const QString FALSE_TEXT = QStringLiteral("false");

QString boolText(bool value)
{
    return value ? TRUE_TEXT : FALSE_TEXT;
}

// The allowed values of each setting that has a closed set. Booleans, the font size, the date
// format and unknown names get an empty list, so contains() is false for them. The product and
// editor fonts share the sans list.
QStringList enumMembers(const QString& name)
{
    if (name == u"editorViewMode")
        return {QStringLiteral("simple"), QStringLiteral("raw")};
    if (name == u"editorMaxWidth")
        return {QStringLiteral("narrow"), QStringLiteral("wide"), QStringLiteral("full")};
    if (name == u"notesSortKey")
        return {QStringLiteral("editTime"), QStringLiteral("createTime"), QStringLiteral("name")};
    if (name == u"notesSortDir")
        return {QStringLiteral("asc"), QStringLiteral("desc")};
    if (name == u"tagsSortMode")
        return {QStringLiteral("name"), QStringLiteral("custom")};
    if (name == u"productFontId" || name == u"editorFontId")
        return sansFontIds();
    if (name == u"monoFontId")
        return monoFontIds();
    return {};
}

bool isBoolean(const QString& name)
{
    return name == u"showLineNumbers" || name == u"editorTextWrap";
}

// Stores already-normalised text into its field.
void assign(SyncedSettings& s, const QString& name, const QString& text)
{
    // A name outside the twelve changes nothing. A boolean becomes true only on the exact text
    // "true".
    if (name == u"editorViewMode") s.editorViewMode = text;
    else if (name == u"showLineNumbers") s.showLineNumbers = text == TRUE_TEXT;
    else if (name == u"editorMaxWidth") s.editorMaxWidth = text;
    else if (name == u"editorTextWrap") s.editorTextWrap = text == TRUE_TEXT;
    else if (name == u"editorFontSize") s.editorFontSize = text.toInt();
    else if (name == u"productFontId") s.productFontId = text;
    else if (name == u"editorFontId") s.editorFontId = text;
    else if (name == u"monoFontId") s.monoFontId = text;
    else if (name == u"notesSortKey") s.notesSortKey = text;
    else if (name == u"notesSortDir") s.notesSortDir = text;
    else if (name == u"tagsSortMode") s.tagsSortMode = text;
    else if (name == u"dateTimeFormat") s.dateTimeFormat = text;
}

} // namespace

const QStringList& sansFontIds()
{
    static const QStringList ids{QStringLiteral("lexend"), QStringLiteral("inter"), QStringLiteral("roboto"),
                                 QStringLiteral("open-sans"), QStringLiteral("poppins")};
    return ids;
}

const QStringList& monoFontIds()
{
    static const QStringList ids{QStringLiteral("jetbrains"), QStringLiteral("fira"), QStringLiteral("source-code-pro"),
                                 QStringLiteral("roboto-mono"), QStringLiteral("ibm-plex-mono")};
    return ids;
}

const QStringList& syncedSettingNames()
{
    static const QStringList names{
        QStringLiteral("editorViewMode"), QStringLiteral("showLineNumbers"), QStringLiteral("editorMaxWidth"),
        QStringLiteral("editorTextWrap"), QStringLiteral("editorFontSize"),  QStringLiteral("productFontId"),
        QStringLiteral("editorFontId"),   QStringLiteral("monoFontId"),      QStringLiteral("notesSortKey"),
        QStringLiteral("notesSortDir"),   QStringLiteral("tagsSortMode"),    QStringLiteral("dateTimeFormat"),
    };
    return names;
}

// Skips surrounding white space, takes one optional sign, then digits up to the first non-digit.
// So "16px" gives 16 and " -3 " gives -3, while "px" or a lone "+" gives nothing.
std::optional<int> parseLeadingInt(const QString& text)
{
    const QString t = text.trimmed();
    qsizetype i = 0;
    bool negative = false;
    if (i < t.size() && (t[i] == u'+' || t[i] == u'-')) {
        negative = t[i] == u'-';
        ++i;
    }
    const qsizetype start = i;
    qint64 value = 0;
    while (i < t.size() && t[i] >= u'0' && t[i] <= u'9') {
        // The running value is capped after every digit, so a long digit run cannot overflow. For
        // example, "99999999999" yields 1,000,000,000.
        value = std::min<qint64>(value * 10 + (t[i].unicode() - u'0'), 1'000'000'000);
        ++i;
    }
    // No digit followed the optional sign.
    if (i == start)
        return std::nullopt;
    return static_cast<int>(negative ? -value : value);
}

int clampEditorFontSize(double size)
{
    // A NaN would pass through std::clamp unchanged, so it maps to the default instead.
    if (std::isnan(size))
        return DEFAULT_EDITOR_FONT_SIZE;
    // Rounds halves up: 15.5 gives 16 and 15.49 gives 15. A huge or negative size is then clamped
    // into the font-size range.
    const double rounded = std::floor(size + 0.5);
    return static_cast<int>(std::clamp(rounded, double(MIN_EDITOR_FONT_SIZE), double(MAX_EDITOR_FONT_SIZE)));
}

// The inverse of assign. applyLocalValue also uses it to turn a default into text; an unknown name
// gives an empty QString.
QString settingText(const SyncedSettings& s, const QString& name)
{
    if (name == u"editorViewMode") return s.editorViewMode;
    if (name == u"showLineNumbers") return boolText(s.showLineNumbers);
    if (name == u"editorMaxWidth") return s.editorMaxWidth;
    if (name == u"editorTextWrap") return boolText(s.editorTextWrap);
    if (name == u"editorFontSize") return QString::number(s.editorFontSize);
    if (name == u"productFontId") return s.productFontId;
    if (name == u"editorFontId") return s.editorFontId;
    if (name == u"monoFontId") return s.monoFontId;
    if (name == u"notesSortKey") return s.notesSortKey;
    if (name == u"notesSortDir") return s.notesSortDir;
    if (name == u"tagsSortMode") return s.tagsSortMode;
    if (name == u"dateTimeFormat") return s.dateTimeFormat;
    return {};
}

void applyLocalValue(SyncedSettings& s, const QString& name, const QString& stored)
{
    // A freshly built struct supplies each field's default.
    const SyncedSettings defaults;
    if (name == u"editorTextWrap") {
        // Wrapping defaults to on, so anything but the exact text "false", including a missing
        // key, keeps it on.
        s.editorTextWrap = stored != FALSE_TEXT;
    } else if (name == u"showLineNumbers") {
        // Line numbers default to off, so only the exact text "true" turns them on.
        s.showLineNumbers = stored == TRUE_TEXT;
    } else if (name == u"editorFontSize") {
        // A missing key or text without leading digits gives the default. "30" is parsed and then
        // clamped into range.
        const auto parsed = stored.isNull() ? std::nullopt : parseLeadingInt(stored);
        s.editorFontSize = parsed ? clampEditorFontSize(*parsed) : DEFAULT_EDITOR_FONT_SIZE;
    } else if (name == u"dateTimeFormat") {
        // Date formats are checked against the entries module's own list, not enumMembers.
        s.dateTimeFormat = entries::isDateTimeFormatId(stored) ? stored : defaults.dateTimeFormat;
    } else {
        // Two-valued settings fall to their default unless the other value is spelled exactly, and
        // the wider sets accept their members only: both are "member or default".
        assign(s, name, enumMembers(name).contains(stored) ? stored : settingText(defaults, name));
    }
}

SyncedSettings readSyncedSettings(const PreferenceStorage& storage)
{
    // Every field starts at its default. Each key is read on its own, so one bad stored value
    // resets only its own field.
    SyncedSettings settings;
    for (const QString& name : syncedSettingNames())
        applyLocalValue(settings, name, storage.getItem(preferenceKey(name)));
    return settings;
}

std::optional<QString> acceptRowValue(const QString& name, const QString& value)
{
    // Unlike the local path, a missing default never stands in here: "TRUE" or an empty value is
    // refused.
    if (isBoolean(name))
        return (value == TRUE_TEXT || value == FALSE_TEXT) ? std::optional(value) : std::nullopt;
    if (name == u"editorFontSize") {
        const auto parsed = parseLeadingInt(value);
        // The answer is the clamped value as decimal text, so " 17px" is accepted as "17".
        return parsed ? std::optional(QString::number(clampEditorFontSize(*parsed))) : std::nullopt;
    }
    if (name == u"dateTimeFormat")
        return entries::isDateTimeFormatId(value) ? std::optional(value) : std::nullopt;
    // Row names outside the twelve are refused before the set lookup.
    if (!syncedSettingNames().contains(name))
        return std::nullopt;
    return enumMembers(name).contains(value) ? std::optional(value) : std::nullopt;
}

} // namespace penlet::shell
