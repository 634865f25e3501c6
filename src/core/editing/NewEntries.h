#pragma once

#include <QString>

namespace penlet::editing {

// Entries just created from the interface: the panel that shows one first puts the caret at the
// end of its first line and takes the keyboard focus. One set for the process.
void markNewEntry(const QString& id);
// Whether the id was marked; it is unmarked either way.
bool consumeNewEntry(const QString& id);

} // namespace penlet::editing
