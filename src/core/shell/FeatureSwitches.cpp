/*
 * Keeps the Journal and Notes switches in the preference storage, in memory and, for a signed-in
 * user, in a remote preferences row. load() moves values from the earlier storage keys to the
 * current ones and reads them. setUserId() then replaces the local values with the user's remote
 * row, or pushes the local values when there is no row. The setters refuse to turn off the last
 * enabled surface and raise the alert instead. Each accepted change emits changed() and is pushed
 * when a user and a REST client are set.
 */
#include "core/shell/FeatureSwitches.h"

#include "core/common/PreferenceStorage.h"
#include "core/sync/UserPreferences.h"

namespace penlet::shell {

namespace {

// Earlier storage keys; load() carries their values over and then removes them.
const QString EARLIER_JOURNAL = QStringLiteral("@tavrin/featureJournalEnabled");
const QString EARLIER_NOTES = QStringLiteral("@tavrin/featureNotesEnabled");

QString text(bool value)
{
    return value ? QStringLiteral("true") : QStringLiteral("false");
}

} // namespace

const FeatureStorageKeys& FEATURES_STORAGE_KEYS()
{
    // A function-local static built on first call, so every caller shares one instance.
    static const FeatureStorageKeys keys{QStringLiteral("@penlet/featureJournalEnabled"),
                                         QStringLiteral("@penlet/featureNotesEnabled")};
    return keys;
}

FeatureSwitches::FeatureSwitches(PreferenceStorage& storage, const Clock& clock, QObject* parent)
    : QObject(parent)
    , m_storage(storage)
    , m_clock(clock)
{
}

void FeatureSwitches::load()
{
    const auto& keys = FEATURES_STORAGE_KEYS();
    const QString earlierJournal = m_storage.getItem(EARLIER_JOURNAL);
    const QString earlierNotes = m_storage.getItem(EARLIER_NOTES);
    // A value already under the current key wins; an earlier value only fills a gap.
    if (!earlierJournal.isNull() && m_storage.getItem(keys.journal).isNull())
        m_storage.setItem(keys.journal, earlierJournal);
    if (!earlierNotes.isNull() && m_storage.getItem(keys.notes).isNull())
        m_storage.setItem(keys.notes, earlierNotes);
    if (!earlierJournal.isNull())
        m_storage.removeItem(EARLIER_JOURNAL);
    if (!earlierNotes.isNull())
        m_storage.removeItem(EARLIER_NOTES);

    // Only the exact text "false" disables, so a missing value leaves that surface on.
    m_journal = m_storage.getItem(keys.journal) != u"false";
    m_notes = m_storage.getItem(keys.notes) != u"false";
    // Both off would leave no surface, so Journal is switched back on and saved.
    if (!m_journal && !m_notes) {
        m_journal = true;
        m_storage.setItem(keys.journal, text(true));
    }
    m_loaded = true;
    Q_EMIT changed();
}

QCoro::Task<void> FeatureSwitches::setUserId(const QString& userId)
{
    // The same user again does nothing, not even a new fetch.
    if (userId == m_userId)
        co_return;
    // Only a change from some user to none counts as sign-out; a switch straight between two users
    // keeps the switches until the fetch answers.
    const bool signedOut = userId.isEmpty() && !m_userId.isEmpty();
    m_userId = userId;
    if (signedOut) {
        // The switches were that account's: the next account starts from the defaults (and pushes
        // them when it has no row), not from the previous account's choice.
        m_storage.removeItem(FEATURES_STORAGE_KEYS().journal);
        m_storage.removeItem(FEATURES_STORAGE_KEYS().notes);
        if (!m_journal || !m_notes) {
            m_journal = true;
            m_notes = true;
            Q_EMIT changed();
        }
    }
    // Without a user or a client, the switches stay local.
    if (userId.isEmpty() || !m_rest)
        co_return;
    auto fetching = sync::fetchPreferences(*m_rest, userId);
    const std::optional<sync::RemotePreferences> remote = co_await fetching;
    if (m_userId != userId)
        co_return; // signed out or switched while waiting
    if (remote) {
        // A row that turns both off would break the one-surface rule; keep Journal then.
        m_journal = remote->journalEnabled || !remote->notesEnabled;
        m_notes = remote->notesEnabled;
        m_storage.setItem(FEATURES_STORAGE_KEYS().journal, text(m_journal));
        m_storage.setItem(FEATURES_STORAGE_KEYS().notes, text(m_notes));
        Q_EMIT changed();
    } else {
        // No row yet, so the local values become the user's row.
        auto pushing = sync::pushPreferences(*m_rest, m_clock, userId, m_journal, m_notes);
        co_await pushing;
    }
}

bool FeatureSwitches::setJournalEnabled(bool enabled)
{
    // A refusal changes nothing in storage or memory, emits nothing and shows only through the
    // alert and the false result.
    if (!enabled && !m_notes) {
        if (m_alert)
            m_alert(QStringLiteral("Can't disable"), QStringLiteral("At least one of Journal or Notes must be enabled."));
        return false;
    }
    m_journal = enabled;
    m_storage.setItem(FEATURES_STORAGE_KEYS().journal, text(enabled));
    Q_EMIT changed();
    push();
    return true;
}

bool FeatureSwitches::setNotesEnabled(bool enabled)
{
    if (!enabled && !m_journal) {
        if (m_alert)
            m_alert(QStringLiteral("Can't disable"), QStringLiteral("At least one of Journal or Notes must be enabled."));
        return false;
    }
    m_notes = enabled;
    m_storage.setItem(FEATURES_STORAGE_KEYS().notes, text(enabled));
    Q_EMIT changed();
    push();
    return true;
}

void FeatureSwitches::push()
{
    if (m_userId.isEmpty() || !m_rest)
        return;
    // The push task is started and not awaited; its outcome is not checked here.
    sync::pushPreferences(*m_rest, m_clock, m_userId, m_journal, m_notes);
}

} // namespace penlet::shell
