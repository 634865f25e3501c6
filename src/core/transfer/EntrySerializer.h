#pragma once

#include "core/store/EntryRecord.h"

#include <QDate>
#include <QSet>
#include <QString>
#include <QStringList>

// One entry as a Markdown file of the native archive.
namespace penlet::transfer {

struct SerializedEntry
{
    QString path;
    QString content;
};

// Path (before de-duplication) and file text: front matter (id, type, date, times, icon, tags),
// then the text with trailing blanks removed and one LF.
SerializedEntry serializeEntry(const store::EntryRecord& entry, const QString& text, const QStringList& tags);

// The slug of an entry's text for its file name: the first level-1 heading, else the first line,
// cleaned and lower-cased; "untitled" when both are empty.
QString buildSlug(const QString& text);

// A front-matter value: bare when only ASCII letters, digits, "_", "/", "." and "-", else in
// double quotes with backslashes and double quotes escaped.
QString quoteIfNeeded(const QString& value);

// `path` itself when unused, else with "-2", "-3", … before ".md"; records the answer in `used`.
QString uniquePath(const QString& path, QSet<QString>& used);

// "penlet-export-2025-03-03.zip" for a local day.
QString defaultExportName(QDate localDay);

} // namespace penlet::transfer
