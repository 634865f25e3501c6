/*
 * Converts locations to and from their text form and reads the section and selection out of them.
 * The navigation helpers all rebuild through sectionLocation, so parameters come out in the order
 * tag, id, view, and any that do not belong to the target section are dropped. applyRouteRules
 * decides from the session state, and surfaceRedirect from the switched-on surfaces, where a
 * location must go.
 */
#include "core/shell/Location.h"

#include <QUrl>

namespace penlet::shell {
namespace {

QString decode(const QString& text)
{
    // '+' stays a plus: values are written with percent-encoding only.
    return QUrl::fromPercentEncoding(text.toUtf8());
}

// QUrl::toPercentEncoding leaves only unreserved characters, so '&', '=', '/' and '+' in a name or
// value are escaped; for example, "work/plans" becomes "work%2Fplans".
QString encode(const QString& text)
{
    return QString::fromLatin1(QUrl::toPercentEncoding(text));
}

const QList<QPair<Section, QString>>& sectionPaths()
{
    static const QList<QPair<Section, QString>> paths{
        {Section::Journal, QStringLiteral("/journal")}, {Section::Notes, QStringLiteral("/notes")},
        {Section::Pinned, QStringLiteral("/pinned")},   {Section::Trash, QStringLiteral("/trash")},
        {Section::Settings, QStringLiteral("/settings")},
    };
    return paths;
}

} // namespace

Location Location::parse(const QString& text)
{
    Location location;
    const qsizetype mark = text.indexOf(u'?');
    location.path = mark < 0 ? text : text.left(mark);
    if (location.path.isEmpty())
        location.path = QStringLiteral("/");
    if (mark >= 0) {
        // Only the first '?' splits the path from the query. Empty pairs, as in "a&&b", are
        // skipped, and a pair without '=' gets a null value.
        const QStringList pairs = text.mid(mark + 1).split(u'&', Qt::SkipEmptyParts);
        for (const QString& pair : pairs) {
            const qsizetype eq = pair.indexOf(u'=');
            const QString name = decode(eq < 0 ? pair : pair.left(eq));
            const QString value = eq < 0 ? QString() : decode(pair.mid(eq + 1));
            location.query.append({name, value});
        }
    }
    return location;
}

QString Location::toString() const
{
    if (query.isEmpty())
        return path;
    QStringList pairs;
    // The path is written as is. A null value is written as "name=", so "?id" comes back as
    // "?id=".
    for (const auto& [name, value] : query)
        pairs.append(encode(name) + u'=' + encode(value));
    return path + u'?' + pairs.join(u'&');
}

QString Location::queryValue(const QString& name) const
{
    for (const auto& [key, value] : query)
        if (key == name)
            return value.isNull() ? QStringLiteral("") : value;
    return {};
}

QString sectionPath(Section section)
{
    for (const auto& [candidate, path] : sectionPaths())
        if (candidate == section)
            return path;
    return QStringLiteral("/journal");
}

Section sectionOf(const QString& path)
{
    for (const auto& [section, prefix] : sectionPaths())
        if (section != Section::Journal && path.startsWith(prefix))
            return section;
    return Section::Journal;
}

QString selectedEntryId(const Location& location)
{
    return location.queryValue(QStringLiteral("id"));
}

QString selectedTag(const Location& location)
{
    if (sectionOf(location.path) != Section::Notes)
        return {};
    return location.queryValue(QStringLiteral("tag"));
}

QString viewMode(const Location& location)
{
    if (sectionOf(location.path) == Section::Journal
        && location.queryValue(QStringLiteral("view")) == QLatin1String("calendar"))
        return QStringLiteral("calendar");
    return QStringLiteral("list");
}

Location sectionLocation(Section section, const QString& tag, const QString& id, const QString& view)
{
    Location location;
    location.path = sectionPath(section);
    if (!tag.isEmpty())
        location.query.append({QStringLiteral("tag"), tag});
    if (!id.isEmpty())
        location.query.append({QStringLiteral("id"), id});
    if (!view.isEmpty() && view != QLatin1String("list"))
        location.query.append({QStringLiteral("view"), view});
    return location;
}

Location withSection(Section section)
{
    return sectionLocation(section);
}

// Keeps the tag in the notes and the view in the journal. For example, "/journal?view=calendar"
// with id "a" gives "/journal?id=a&view=calendar".
Location withSelectedEntryId(const Location& current, const QString& id)
{
    const Section section = sectionOf(current.path);
    const QString tag = section == Section::Notes ? selectedTag(current) : QString();
    const QString view = section == Section::Journal ? viewMode(current) : QString();
    return sectionLocation(section, tag, id, view);
}

Location withSelectedTag(const QString& tag)
{
    return sectionLocation(Section::Notes, tag);
}

Location withViewMode(const Location& current, const QString& view)
{
    return sectionLocation(Section::Journal, {}, selectedEntryId(current), view);
}

Location entryLocation(Section section, const QString& id, const QString& tag)
{
    return sectionLocation(section, section == Section::Notes ? tag : QString(), id);
}

bool isAuthRoute(const QString& path)
{
    return path == QLatin1String("/(auth)") || path.startsWith(QLatin1String("/(auth)/"));
}

RouteKind routeKind(const QString& path)
{
    if (path == QLatin1String("/") || path.isEmpty())
        return RouteKind::Root;
    if (isAuthRoute(path))
        return RouteKind::Auth;
    if (path == QLatin1String("/others"))
        return RouteKind::Others;
    // Only an exact section root is a section route; "/notes/x" is NotFound.
    for (const auto& [section, sectionRoot] : sectionPaths()) {
        Q_UNUSED(section);
        if (path == sectionRoot)
            return RouteKind::Section;
    }
    return RouteKind::NotFound;
}

Location applyRouteRules(const RouteContext& context, const Location& location)
{
    // These two redirect before the loading check, so they apply even while the session loads.
    switch (routeKind(location.path)) {
    case RouteKind::Root:
        return Location::parse(routes::welcome);
    case RouteKind::Others:
        return withSection(Section::Notes);
    default:
        break;
    }
    if (context.sessionLoading)
        return location;
    const bool auth = isAuthRoute(location.path);
    // The checks run in order: without a session only auth routes may stay, then a missing master
    // key and a pending recovery each hold the user on their screen.
    if (!context.hasSession)
        return auth ? location : Location::parse(routes::welcome);
    if (!context.hasMasterKey)
        return location.path == routes::masterKey ? location : Location::parse(routes::masterKey);
    // The recovery screen stays until the new user has confirmed the phrase, across restarts too:
    // it may be the only time the user sees the key.
    if (context.recoveryPending)
        return location.path == routes::recovery ? location : Location::parse(routes::recovery);
    // Once all checks pass, an auth route goes to the journal, except the recovery screen, which
    // stays. Paths of any other kind, NotFound ones included, pass through unchanged.
    if (auth && location.path != routes::recovery)
        return Location::parse(routes::journal);
    return location;
}

std::optional<Location> surfaceRedirect(const Location& location, bool journalEnabled, bool notesEnabled)
{
    // The journal check comes first, so with both surfaces off a "/journal" path goes to the
    // notes.
    if (!journalEnabled && location.path.startsWith(QLatin1String("/journal")))
        return withSection(Section::Notes);
    if (!notesEnabled && location.path.startsWith(QLatin1String("/notes")))
        return withSection(Section::Journal);
    return std::nullopt;
}

} // namespace penlet::shell
