/*
 * Supplies the fixed Markdown tour and stores it, encrypted, as a new row in the entries table.
 */
#include "core/keys/WelcomeNote.h"

#include "core/bridge/Connection.h"
#include "core/common/Clock.h"
#include "core/common/Ids.h"
#include "core/crypto/Envelope.h"

namespace penlet::keys {

// The raw string starts right after R"( so its first line is the heading itself, and it ends with
// a newline; backticks and # need no escaping inside it.
QString welcomeNoteMarkdown()
{
    // The tag examples never put a name right after "#", not even inside code, so that a new
    // account starts without tags it never made whatever reading of code a tool applies.
    return QStringLiteral(R"(# Welcome to penlet

Everything you write here is encrypted on this device before it is stored or synced.

## Notes vs Journal

- **Notes** are free-form pages with a title and an icon, and no date.
- **Journal** entries are stamped with a date. Write as many as you like per day and find them again through the calendar in the sidebar.

## Tags as directories

Type `#` directly followed by a name anywhere in an entry to tag it: `#` and `ideas` written together make the tag *ideas*. Use `/` to nest tags into folders: a tag named `work/meetings` shows up under *work* in the sidebar's collapsible tag tree. An entry belongs to every tag it mentions.

## Editor

- Type `/` at the start of a line to open the slash menu.
- Live preview hides Markdown markers everywhere except on the line you are editing.
- Checkboxes written as `- [ ]` can be ticked with a click.
- Turn on the line-number gutter in Settings if you like it.

## Markdown cheatsheet

```
# Heading 1
## Heading 2
**bold**  *italic*  ~~strike-through~~  `inline code`
- bullet
  - nested bullet
1. ordered item
- [ ] task
- [x] done task
> a quotation
[a link](https://example.com)
---
```

## The rest

- Deleted entries wait in the **Trash** before they are gone for good.
- **Themes** and **Export** live in Settings.
- Penlet works offline and syncs when a connection is back.
- Your master key never leaves this device. If you forget your passphrase, nobody can recover your notes — keep your recovery phrase safe.

Press **+** in Notes or Journal to write your first entry.
)");
}

QString seedWelcomeNote(bridge::Connection& db, const Clock& clock, QByteArrayView key)
{
    // The envelope's ciphertext and nonce go into separate columns, so only encrypted text reaches
    // the database.
    const crypto::EncryptedEnvelope envelope = crypto::encrypt(welcomeNoteMarkdown(), key);
    // A fresh id from newEntryId, which is returned so the caller can open the note.
    const QString id = newEntryId();
    // One timestamp is taken and used for both created_at and updated_at, so the two start equal.
    const QString now = nowIso(clock);
    // A note gets a NULL date, sync_status 'dirty' and the icon 'book'; the bound values follow
    // the placeholders in order: id, ciphertext, nonce, then the time twice.
    db.run(QStringLiteral("INSERT INTO entries (id, date, entry_type, encrypted_blob, nonce, created_at, updated_at, "
                          "sync_status, icon) VALUES (?, NULL, 'note', ?, ?, ?, ?, 'dirty', 'book')"),
           {id, envelope.ciphertext, envelope.nonce, now, now});
    return id;
}

} // namespace penlet::keys
