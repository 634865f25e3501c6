/*
 * Every location change, whether set, pushed or taken from history, passes through show. show
 * applies the "/others" redirect and, once the switches are loaded, the surface redirect, then
 * announces the result. A change of the switches re-runs show on the current location only when
 * that location now needs a redirect. The two overlay flags are written to the bound store when
 * they differ from it and copied back by followStore, so the model's flags and signals follow the
 * store.
 */
#include "core/shell/NavigationModel.h"

#include "core/shell/AppStore.h"
#include "core/shell/FeatureSwitches.h"

namespace penlet::shell {

// The first location is the journal root, set without going through the redirects.
NavigationModel::NavigationModel(QObject* parent)
    : QObject(parent)
    , m_location(Location::parse(routes::journal))
{
}

void NavigationModel::setLocation(const Location& location)
{
    show(location);
}

void NavigationModel::pushLocation(const Location& location)
{
    // The current location goes onto the history before moving; goBack pops it and keeps no
    // forward step.
    m_history.append(m_location);
    show(location);
}

void NavigationModel::goBack()
{
    if (m_history.isEmpty())
        return;
    show(m_history.takeLast());
}

void NavigationModel::show(const Location& requested)
{
    // "/others" is the narrow layout's tab, not a page: it lands on the notes.
    Location location = routeKind(requested.path) == RouteKind::Others ? withSection(Section::Notes) : requested;
    if (m_switches && m_switches->loaded()) {
        if (auto redirect = surfaceRedirect(location, m_switches->journalEnabled(), m_switches->notesEnabled()))
            location = *redirect;
    }
    m_location = location;
    Q_EMIT locationChanged(m_location);
}

void NavigationModel::setFeatureSwitches(FeatureSwitches* switches)
{
    // Old connections are dropped first so a replaced object no longer drives this model.
    // applySurfaces then announces the surfaces at once.
    if (m_switches)
        disconnect(m_switches, nullptr, this, nullptr);
    m_switches = switches;
    if (switches)
        connect(switches, &FeatureSwitches::changed, this, &NavigationModel::applySurfaces);
    applySurfaces();
}

bool NavigationModel::journalEnabled() const
{
    return !m_switches || m_switches->journalEnabled();
}

bool NavigationModel::notesEnabled() const
{
    return !m_switches || m_switches->notesEnabled();
}

void NavigationModel::applySurfaces()
{
    const bool journal = journalEnabled();
    const bool notes = notesEnabled();
    Q_EMIT surfacesChanged(journal, notes);
    // Screens are drawn with both surfaces until the switches are loaded; only then redirect.
    if (m_switches && m_switches->loaded() && surfaceRedirect(m_location, journal, notes))
        show(m_location);
}

void NavigationModel::bindAppStore(AppStore* store)
{
    if (m_store)
        disconnect(m_store, nullptr, this, nullptr);
    m_store = store;
    if (!store)
        return;
    connect(store, &AppStore::uiFlagsChanged, this, &NavigationModel::followStore);
    followStore();
}

void NavigationModel::followStore()
{
    if (!m_store)
        return;
    applySearchOpen(m_store->searchOpen());
    applyOthersSheetOpen(m_store->othersSheetOpen());
}

void NavigationModel::setSearchOpen(bool open)
{
    // When the store already holds the value, it is applied here directly, which also brings the
    // local flag in line with the store.
    if (m_store && m_store->searchOpen() != open) {
        m_store->setSearchOpen(open); // comes back through followStore()
        return;
    }
    applySearchOpen(open);
}

void NavigationModel::applySearchOpen(bool open)
{
    // Emits only on a real change, so the round trip through the store is announced once.
    if (open == m_searchOpen)
        return;
    m_searchOpen = open;
    Q_EMIT searchOpenChanged(open);
}

void NavigationModel::setOthersSheetOpen(bool open)
{
    if (m_store && m_store->othersSheetOpen() != open) {
        m_store->setOthersSheetOpen(open);
        return;
    }
    applyOthersSheetOpen(open);
}

void NavigationModel::applyOthersSheetOpen(bool open)
{
    if (open == m_othersSheetOpen)
        return;
    m_othersSheetOpen = open;
    Q_EMIT othersSheetOpenChanged(open);
}

} // namespace penlet::shell
