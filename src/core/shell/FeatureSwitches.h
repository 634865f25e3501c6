#pragma once

#include "core/common/PreferenceStorage.h"

#include <QCoroTask>
#include <QObject>
#include <QString>

#include <functional>
#include <optional>

namespace penlet {
class Clock;
}
namespace penlet::sync {
class RestClient;
}

namespace penlet::shell {

struct FeatureStorageKeys
{
    QString journal;
    QString notes;
};
// The two device keys of the switches; sign-out removes exactly these.
const FeatureStorageKeys& FEATURES_STORAGE_KEYS();

// Whether the Journal and the Notes surfaces are shown. At least one stays on. Device-local, and
// mirrored to the signed-in user's "user_preferences" row.
class FeatureSwitches : public QObject
{
    Q_OBJECT

public:
    using Alert = std::function<void(const QString& title, const QString& message)>;

    FeatureSwitches(PreferenceStorage& storage, const Clock& clock, QObject* parent = nullptr);

    bool journalEnabled() const { return m_journal; }
    bool notesEnabled() const { return m_notes; }
    bool loaded() const { return m_loaded; }

    // Start-up: migrates the earlier keys, reads the two switches, never leaves both off.
    void load();
    // Where to tell the user that the last surface cannot be turned off.
    void setAlert(Alert alert) { m_alert = std::move(alert); }
    // The backend to mirror to (none: device only).
    void setRemote(sync::RestClient* rest) { m_rest = rest; }

    // Adopts the user's row, or pushes the local values when there is none; once per user id.
    // An empty id (signed out) forgets the user so the next sign-in fetches again.
    QCoro::Task<void> setUserId(const QString& userId);

    // False (and an alert) when the change would turn off the last surface.
    bool setJournalEnabled(bool enabled);
    bool setNotesEnabled(bool enabled);

Q_SIGNALS:
    void changed();

private:
    void push();

    PreferenceStorage& m_storage;
    const Clock& m_clock;
    sync::RestClient* m_rest = nullptr;
    Alert m_alert;
    bool m_journal = true;
    bool m_notes = true;
    bool m_loaded = false;
    QString m_userId;
};

} // namespace penlet::shell
