#pragma once

#include <QMap>
#include <QString>
#include <QtGlobal>

#include <optional>

// Date tests run once per time zone (the runner sets TZ). Expectations that depend on the zone
// are written out per zone name rather than recomputed with the code under test.
inline QString currentZone()
{
    return qEnvironmentVariable("TZ");
}

// The expectation for the current zone, or nothing under a zone the table does not list.
inline std::optional<QString> forCurrentZone(const QMap<QString, QString>& byZone)
{
    const auto it = byZone.constFind(currentZone());
    if (it == byZone.constEnd())
        return std::nullopt;
    return *it;
}
