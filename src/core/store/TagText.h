#pragma once

#include <QString>
#include <QStringList>
#include <QVariant>

#include <optional>

// Tags as written in Markdown bodies: "#" not preceded by an ASCII letter or digit, then segments
// of ASCII letters, digits, "_" and "-" joined by single "/". Tags are read with the editor's Markdown
// scanner (core/markdown): fences of either kind, indented code, code spans, links and URLs hold
// none, and a fence that is never closed runs to the end. Everything here is case-sensitive.
namespace penlet::store {

// The distinct tag paths of a body, in natural order (exact text breaks ties: Work before work).
QStringList extractTags(const QString& markdown);

struct TagNameCheck
{
    bool ok = false;
    std::optional<QString> reason;
};

// Checks a name typed by the user (trimmed first). A value that is not text is "Invalid tag name".
TagNameCheck validateTagName(const QVariant& value);
TagNameCheck validateTagName(const QString& name);

// Renames the tag and its descendants outside code (#a/b → #q/b); #ab and #a-1 stay.
QString rewriteTagInContent(const QString& text, const QString& oldPath, const QString& newPath);
// Removes the tag outside code and moves its descendants up one level.
QString removeTagFromContent(const QString& text, const QString& path);
// The line clean-up after a removal: runs of spaces/tabs become one space, trailing ones go.
QString cleanTagRemovalLines(const QString& text);

} // namespace penlet::store
