#pragma once

#include <QList>
#include <QPair>
#include <QString>

#include <optional>

namespace penlet::shell {

// Where the interface is: a path such as "/notes" or "/(auth)/welcome" and its query parameters,
// kept in their written order.
struct Location
{
    QString path = QStringLiteral("/");
    QList<QPair<QString, QString>> query;

    // "/notes?tag=work%2Fplans&id=…" → path and decoded parameters.
    static Location parse(const QString& text);
    // The path, then "?" and name=value pairs (values percent-encoded) joined by "&" when any.
    QString toString() const;
    // The first value of a parameter; null when absent.
    QString queryValue(const QString& name) const;

    bool operator==(const Location&) const = default;
};

enum class Section { Journal, Notes, Pinned, Trash, Settings };

QString sectionPath(Section section); // "/journal", …

// A path beginning with "/notes" is notes, "/pinned" pinned, "/trash" trash, "/settings"
// settings; anything else journal.
Section sectionOf(const QString& path);

// The selection carried by a location.
QString selectedEntryId(const Location& location);
QString selectedTag(const Location& location); // notes section only
QString viewMode(const Location& location);    // "calendar" or "list"; journal section only

// Builds "/{section}" with the parameters in the order tag, id, view; empty values are left out
// and "view" only appears when it is not "list".
Location sectionLocation(Section section, const QString& tag = {}, const QString& id = {},
                         const QString& view = {});

// The navigation operations of the panes, as pure functions of the current location.
Location withSection(Section section);
Location withSelectedEntryId(const Location& current, const QString& id);
Location withSelectedTag(const QString& tag);
Location withViewMode(const Location& current, const QString& view);
Location entryLocation(Section section, const QString& id, const QString& tag = {});

namespace routes {
inline const QString welcome = QStringLiteral("/(auth)/welcome");
inline const QString login = QStringLiteral("/(auth)/login");
inline const QString masterKey = QStringLiteral("/(auth)/masterkey");
inline const QString recovery = QStringLiteral("/(auth)/recovery");
inline const QString confirmed = QStringLiteral("/(auth)/confirmed");
inline const QString journal = QStringLiteral("/journal");
} // namespace routes

enum class RouteKind { Root, Auth, Section, Others, NotFound };

RouteKind routeKind(const QString& path);
bool isAuthRoute(const QString& path);

// What the route rules look at.
struct RouteContext
{
    bool sessionLoading = false;
    bool hasSession = false;
    bool hasMasterKey = false;
    // The account's new recovery phrase has not been confirmed on this device yet.
    bool recoveryPending = false;
};

// The location the interface must be replaced with, or the same location when it may stay.
// "/" and "/others" redirect on their own; the session rules wait while the session loads.
Location applyRouteRules(const RouteContext& context, const Location& location);

// With a surface switched off, its section hands over to the other one: a path beginning with
// "/journal" goes to "/notes" while Journal is off, and one beginning with "/notes" to "/journal"
// while Notes is off. Nothing otherwise.
std::optional<Location> surfaceRedirect(const Location& location, bool journalEnabled, bool notesEnabled);

} // namespace penlet::shell
