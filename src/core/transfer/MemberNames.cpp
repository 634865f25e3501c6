/*
 * Decides which archive member names are dropped silently and which are refused as unsafe.
 */
#include "core/transfer/MemberNames.h"

#include "core/transfer/TransferLimits.h"

#include <QList>

using namespace Qt::StringLiterals;

namespace penlet::transfer {

bool isIgnoredMemberName(const QString& name)
{
    // "__MACOSX/" is matched only at the root of the archive, while ".DS_Store" is matched at the
    // root or inside any folder.
    return name.endsWith(u'/') || name.startsWith(u"__MACOSX/"_s) || name == u".DS_Store"_s ||
           name.endsWith(u"/.DS_Store"_s);
}

bool isSafeMemberName(const QString& name)
{
    if (name.isEmpty() || name.startsWith(u'/') || name.contains(u'\\') || name.contains(QChar(0)))
        return false;
    // "C:evil" and "C:/evil" are drive-relative or absolute on Windows.
    if (name.size() >= 2 && name.at(1) == u':' && name.at(0).isLetter())
        return false;
    // Empty segments such as in "a//b" pass; the length limit counts UTF-8 bytes, not characters.
    for (const QStringView segment : QStringView(name).split(u'/')) {
        if (segment == u".."_s || segment.toUtf8().size() > MAX_SEGMENT_BYTES)
            return false;
    }
    return true;
}

} // namespace penlet::transfer
