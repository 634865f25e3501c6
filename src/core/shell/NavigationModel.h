#pragma once

#include "core/shell/Location.h"

#include <QList>
#include <QObject>
#include <QPointer>

namespace penlet::shell {

class AppStore;
class FeatureSwitches;

// Where the signed-in interface is and what lies over it: the location with its history, the
// redirects every location goes through ("/others" lands on the notes; a section whose surface is
// switched off hands over to the other one), and whether the search palette and the Others sheet
// are open. The frame draws what this holds and asks it to move; it decides nothing itself.
class NavigationModel : public QObject
{
    Q_OBJECT

public:
    explicit NavigationModel(QObject* parent = nullptr);

    const Location& location() const { return m_location; }
    // Replaces the current location (no new history step). Every call announces the result,
    // even when it did not change.
    void setLocation(const Location& location);
    // Goes to a location as a new history step.
    void pushLocation(const Location& location);
    bool canGoBack() const { return !m_history.isEmpty(); }
    void goBack();

    // The surfaces follow the switches; until they are loaded both count as on and nothing is
    // redirected. Null: both on.
    void setFeatureSwitches(FeatureSwitches* switches);
    bool journalEnabled() const;
    bool notesEnabled() const;

    // While a store is bound the two flags live in it (other parts of the interface set them
    // there too); otherwise here.
    void bindAppStore(AppStore* store);
    bool searchOpen() const { return m_searchOpen; }
    void setSearchOpen(bool open);
    bool othersSheetOpen() const { return m_othersSheetOpen; }
    void setOthersSheetOpen(bool open);

Q_SIGNALS:
    void locationChanged(const penlet::shell::Location& location);
    void surfacesChanged(bool journalEnabled, bool notesEnabled);
    void searchOpenChanged(bool open);
    void othersSheetOpenChanged(bool open);

private:
    void show(const Location& requested);
    void applySurfaces();
    void followStore();
    void applySearchOpen(bool open);
    void applyOthersSheetOpen(bool open);

    Location m_location;
    QList<Location> m_history;
    QPointer<FeatureSwitches> m_switches;
    QPointer<AppStore> m_store;
    bool m_searchOpen = false;
    bool m_othersSheetOpen = false;
};

} // namespace penlet::shell
