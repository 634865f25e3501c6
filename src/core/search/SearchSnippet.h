#pragma once

#include <QString>

namespace penlet::search {

inline constexpr qsizetype SNIPPET_LENGTH = 140;

// The line a search result shows under its title: the body's subtitle, cut to 140 characters
// with "…" added when longer; empty when the body has no subtitle.
QString searchSnippet(const QString& body);

} // namespace penlet::search
