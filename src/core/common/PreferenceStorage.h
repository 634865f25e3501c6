#pragma once

#include <QString>

namespace penlet {

// The per-device key-value store of strings that preferences live in. Reads are synchronous;
// writes may fail silently in an implementation (callers treat preference writes as best effort).
class PreferenceStorage
{
public:
    virtual ~PreferenceStorage() = default;
    // A null QString when the key is absent.
    virtual QString getItem(const QString& key) const = 0;
    virtual void setItem(const QString& key, const QString& value) = 0;
    virtual void removeItem(const QString& key) = 0;
    // Reads again what another process sharing the storage may have written since (the app and
    // penlet-cli share one data folder). Storage seen by one process only has nothing to do.
    virtual void reload() {}
};

} // namespace penlet
