/*
 * Turns flat tag paths into a tree whose siblings come out in natural order, with exact text
 * breaking ties, and can re-sort each sibling list by a user's order map. buildTagTree fixes the
 * shape once. sortTagTree then only reorders it, level by level, keyed by each parent's full path.
 */
#include "core/store/TagTree.h"

#include "core/entries/NaturalCompare.h"

#include <algorithm>

using namespace Qt::StringLiterals;

namespace penlet::store {
namespace {

// Natural order, exact text as the tie-break so that Work and work keep a fixed order.
bool naturalThenExact(const QString& a, const QString& b)
{
    const int c = entries::naturalCompare(a, b);
    return c != 0 ? c < 0 : a < b;
}

// Listed names come first in map order. Unlisted ones all get rank listed.size(), so they follow
// in natural order: with listed ["b","a"], the nodes a, b, c become b, a, c. Children are sorted
// recursively under their own fullPath.
QList<TagNode> sortLevel(QList<TagNode> nodes, const QString& parentPath, const TagOrderMap& order)
{
    const QStringList listed = order.value(parentPath);
    auto rank = [&](const TagNode& node) {
        const qsizetype at = listed.indexOf(node.name);
        return at < 0 ? listed.size() : at;
    };
    std::stable_sort(nodes.begin(), nodes.end(), [&](const TagNode& a, const TagNode& b) {
        const qsizetype ra = rank(a);
        const qsizetype rb = rank(b);
        if (ra != rb)
            return ra < rb;
        return naturalThenExact(a.name, b.name);
    });
    for (TagNode& node : nodes)
        node.children = sortLevel(std::move(node.children), node.fullPath, order);
    return nodes;
}

} // namespace

bool operator==(const TagNode& a, const TagNode& b)
{
    if (a.name != b.name || a.fullPath != b.fullPath || a.children.size() != b.children.size())
        return false;
    return std::equal(a.children.cbegin(), a.children.cend(), b.children.cbegin());
}

QList<TagNode> buildTagTree(const QStringList& paths)
{
    QStringList sorted = paths;
    // Sorting the input first makes siblings appear in natural order as they are appended below.
    std::stable_sort(sorted.begin(), sorted.end(), naturalThenExact);
    QList<TagNode> roots;
    for (const QString& path : sorted) {
        QList<TagNode>* level = &roots;
        QString prefix;
        // Empty segments are skipped, so "a//b" joins a/b and an empty path adds nothing. Each
        // missing ancestor is created on the way down, and repeated paths merge into the nodes
        // already there.
        for (const QString& segment : path.split(u'/', Qt::SkipEmptyParts)) {
            prefix = prefix.isEmpty() ? segment : prefix + u'/' + segment;
            auto found = std::find_if(level->begin(), level->end(),
                                      [&](const TagNode& node) { return node.name == segment; });
            if (found == level->end()) {
                level->append(TagNode{segment, prefix, {}});
                found = level->end() - 1;
            }
            level = &found->children;
        }
    }
    return roots;
}

TagSortMode tagSortModeFromText(const QString& mode)
{
    // Any text other than exactly "custom" falls back to Name.
    return mode == u"custom" ? TagSortMode::Custom : TagSortMode::Name;
}

QList<TagNode> sortTagTree(const QList<TagNode>& nodes, TagSortMode mode, const TagOrderMap& order)
{
    if (mode == TagSortMode::Name)
        return nodes;
    return sortLevel(nodes, QString(), order);
}

} // namespace penlet::store
