/*
 * Splits a script at semicolons that end their line and trims each piece. A piece may still hold
 * several statements, which run() then executes in order.
 */
#include "core/bridge/SqlScript.h"

namespace penlet::bridge {

QStringList splitSqlScript(const QString& script)
{
    QStringList statements;
    qsizetype start = 0;
    const qsizetype length = script.size();
    for (qsizetype i = 0; i < length; ++i) {
        if (script.at(i) != u';')
            continue;
        qsizetype j = i + 1;
        while (j < length && (script.at(j) == u' ' || script.at(j) == u'\t' || script.at(j) == u'\r'))
            ++j;
        // Example: in "SELECT 1; SELECT 2\nSELECT 3;" the first ';' is followed by text on its
        // line, so only the final one splits, giving one piece of three statements.
        if (j < length && script.at(j) != u'\n')
            continue;
        const QString piece = script.mid(start, i - start).trimmed();
        if (!piece.isEmpty())
            statements.append(piece);
        start = i + 1;
    }
    const QString rest = script.mid(start).trimmed();
    if (!rest.isEmpty())
        statements.append(rest);
    return statements;
}

} // namespace penlet::bridge
