#pragma once

#include <QString>

// Which archive member names an import keeps. Names are only ever used as keys in memory, but they
// become folder tags and are shown to the user, so anything that could address a file outside a
// folder (or means something else on another system) is refused.
namespace penlet::transfer {

// Folders, "__MACOSX/" resource forks and ".DS_Store" files: left out without a trace.
bool isIgnoredMemberName(const QString& name);

// False for an empty name, an absolute one ("/x", "\x", "C:x"), one holding a backslash or a NUL,
// a ".." segment, or a segment longer than 255 bytes of UTF-8.
bool isSafeMemberName(const QString& name);

} // namespace penlet::transfer
