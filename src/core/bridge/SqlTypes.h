#pragma once

#include <QList>
#include <QVariant>
#include <QVariantMap>

namespace penlet::bridge {

// A bound parameter or a result value: an invalid QVariant is SQL NULL; integers (and bool) bind as
// INTEGER, double as REAL, QString as TEXT. Results come back as qint64, double, QString or null.
using SqlValue = QVariant;
using SqlParams = QVariantList;
// One result row: column name (or alias) to value.
using SqlRow = QVariantMap;

struct RunResult
{
    qint64 lastInsertRowId = 0;
    qint64 changes = 0;
};

} // namespace penlet::bridge
