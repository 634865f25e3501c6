#pragma once

#include <QString>

namespace penlet::shell {

// The per-device key-value store of strings that preferences, feature switches, pane widths and
// the backend session live in. Reads are immediate; a store that cannot be read behaves as empty
// and a write that cannot be saved is dropped without a message.
class PreferenceStorage
{
public:
    virtual ~PreferenceStorage() = default;
    // The stored text, or a null QString when the key is absent.
    virtual QString getItem(const QString& key) const = 0;
    virtual void setItem(const QString& key, const QString& value) = 0;
    virtual void removeItem(const QString& key) = 0;
};

} // namespace penlet::shell
