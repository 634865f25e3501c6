#pragma once

#include "core/common/PreferenceStorage.h"
#include "core/shell/Fonts.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace penlet::shell {

// The twelve settings that follow the user to other devices. Each is kept in preference storage
// as "penlet.<name>" and as the settings row "<name>".
struct SyncedSettings
{
    QString editorViewMode = QStringLiteral("simple");
    bool showLineNumbers = false;
    QString editorMaxWidth = QStringLiteral("wide");
    bool editorTextWrap = true;
    int editorFontSize = DEFAULT_EDITOR_FONT_SIZE;
    QString productFontId = QStringLiteral("lexend");
    QString editorFontId = QStringLiteral("lexend");
    QString monoFontId = QStringLiteral("jetbrains");
    QString notesSortKey = QStringLiteral("editTime");
    QString notesSortDir = QStringLiteral("desc");
    QString tagsSortMode = QStringLiteral("name");
    QString dateTimeFormat = QStringLiteral("verbose-12h");

    bool operator==(const SyncedSettings&) const = default;
};

// The twelve names, in a fixed order ("editorViewMode", "showLineNumbers", …).
const QStringList& syncedSettingNames();
inline QString preferenceKey(const QString& name) { return QStringLiteral("penlet.") + name; }

// The value as text, as it is stored ("true"/"false", decimal font size).
QString settingText(const SyncedSettings& settings, const QString& name);

// Reading the device's own value: lenient, every value maps to something (the default when it
// is missing or unknown).
void applyLocalValue(SyncedSettings& settings, const QString& name, const QString& storedOrNull);
SyncedSettings readSyncedSettings(const PreferenceStorage& storage);

// Reading a settings row: strict. The normalised text when the value is acceptable (booleans
// exactly "true"/"false", members of their sets, a parsable font size clamped), else nothing.
std::optional<QString> acceptRowValue(const QString& name, const QString& value);

// Rounds to the nearest integer (halves up) and clamps to 13..22.
int clampEditorFontSize(double size);
// The leading base-10 integer of `text` (after white space, with an optional sign).
std::optional<int> parseLeadingInt(const QString& text);

const QStringList& sansFontIds();
const QStringList& monoFontIds();

} // namespace penlet::shell
