#pragma once

#include <QByteArrayView>
#include <QString>

// Small text rules shared by every import parser and by the export.
namespace penlet::transfer {

// UTF-8 with invalid sequences replaced by U+FFFD; one leading byte-order mark dropped.
QString decodeUtf8(QByteArrayView bytes);

// The body with leading blanks removed, and a level-1 heading "# title" put in front unless it
// already begins with one ("#", blanks — line breaks included — and a non-blank).
QString ensureH1(const QString& body, const QString& title);

// A tag slug: NFKD, blank runs to "-", everything but ASCII letters, digits, "_", "-" and "/"
// removed, "-" runs collapsed, leading and trailing "-" and "/" removed. Case is kept.
QString slugifyTag(const QString& text);

// The folder tag of a folder path: each segment slugified (without "/"), empty ones dropped,
// joined with "/" ("Work Stuff/Sub dir" → "Work-Stuff/Sub-dir"). Empty means no tag.
QString pathToTag(const QString& folder);

// The text before the last "/" (empty if none) and after it (the whole path if none).
QString parentDir(const QString& path);
QString basename(const QString& path);

// One pair of surrounding double or single quotes removed.
QString unquote(const QString& value);

} // namespace penlet::transfer
