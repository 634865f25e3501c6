#pragma once

#include <QByteArrayView>
#include <QString>

namespace penlet {
class Clock;
}
namespace penlet::bridge {
class Connection;
}

namespace penlet::keys {

// The Markdown tour a new account starts with; its first line is "# Welcome to penlet".
QString welcomeNoteMarkdown();

// Inserts the welcome note, encrypted under `key`, as a new dirty note with the icon "book";
// returns its id.
QString seedWelcomeNote(bridge::Connection& db, const Clock& clock, QByteArrayView key);

} // namespace penlet::keys
