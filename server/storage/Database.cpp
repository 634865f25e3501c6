#include "storage/Database.h"

#include "storage/PostgresDatabase.h"
#include "storage/SqliteDatabase.h"

namespace penlet::server {

Transaction::Transaction(Database& db)
    : m_db(db)
{
    m_db.begin();
}

Transaction::~Transaction()
{
    if (!m_done) {
        try {
            // Rollback errors are swallowed so the destructor never throws, even during unwinding.
            m_db.exec("ROLLBACK");
        } catch (...) {
        }
    }
}

void Transaction::commit()
{
    m_db.exec("COMMIT");
    // m_done is set only after COMMIT succeeds, so a failed commit still rolls back.
    m_done = true;
}

bool isPostgresUrl(std::string_view location)
{
    return location.starts_with("postgresql://") || location.starts_with("postgres://");
}

std::unique_ptr<Database> openDatabase(const std::string& location)
{
    if (isPostgresUrl(location))
        return std::make_unique<PostgresDatabase>(location);
    return std::make_unique<SqliteDatabase>(location);
}

} // namespace penlet::server
