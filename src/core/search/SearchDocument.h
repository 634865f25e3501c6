#pragma once

#include "core/store/EntryRecord.h"

#include <QString>

#include <optional>

namespace penlet::search {

// What the index knows of one entry: three searchable fields (title, content, tags) and what a
// result shows. Only entries not in the trash whose body could be read become documents.
struct SearchDocument
{
    QString id;
    QString title;   // extractNoteTitle of the body
    QString content; // the whole body
    QString tags;    // the body's tags joined with single spaces
    QString entryType;
    std::optional<QString> date;
    QString updatedAt;
};

SearchDocument makeSearchDocument(const store::EntryRecord& entry, QString body);

} // namespace penlet::search
