/*
 * Unpacks an in-memory ZIP archive through libzip into named byte arrays. It drops names that are
 * ignored, unsafe or hold a raw NUL byte (found by membersWithNulInName on the same bytes), and
 * members over MAX_MEMBER_BYTES. readBounded inflates each member under both its declared size and
 * the member limit, while readZipBytes keeps a running total of kept data against
 * MAX_ARCHIVE_BYTES. libzip handles are held by unique_ptr with closers, so a throw releases them.
 */
#include "core/transfer/ZipReader.h"

#include "core/common/Error.h"
#include "core/transfer/MemberNames.h"
#include "core/transfer/RawZipNames.h"
#include "core/transfer/TransferLimits.h"

#include <zip.h>

#include <memory>

using namespace Qt::StringLiterals;

namespace penlet::transfer {
namespace {

struct ArchiveCloser
{
    // zip_discard closes a read-only archive without writing anything back.
    void operator()(zip_t* archive) const { zip_discard(archive); }
};
struct FileCloser
{
    void operator()(zip_file_t* file) const { zip_fclose(file); }
};

QString libzipMessage(zip_error_t* error)
{
    return QString::fromUtf8(zip_error_strerror(error));
}

Error unreadable(const QString& why)
{
    return Error(u"Cannot read the archive: "_s + why);
}

// Reads one member's data, stopping as soon as it passes `limit` (the answer is then limit + 1
// bytes long) or its declared size: a member that inflates beyond what its header says is
// damaged or crafted, and is refused rather than followed.
QByteArray readBounded(zip_t* archive, zip_uint64_t index, const QString& name, zip_uint64_t declared,
                       qint64 limit)
{
    std::unique_ptr<zip_file_t, FileCloser> file(zip_fopen_index(archive, index, 0));
    if (!file)
        throw unreadable(name + u": "_s + libzipMessage(zip_get_error(archive)));
    // One byte past the smaller bound is read so an overrun shows: a declared size of 100 gives a
    // cap of 101, and 101 bytes read means the member inflates past its header.
    const qint64 cap =
        std::min<qint64>(limit + 1, static_cast<qint64>(std::min<zip_uint64_t>(declared + 1, limit + 1)));
    QByteArray data;
    // The reservation is capped at 1 MiB so a large declared size allocates nothing before data
    // actually arrives.
    data.reserve(static_cast<qsizetype>(std::min<qint64>(cap, 1 << 20)));
    char chunk[64 * 1024];
    while (data.size() < cap) {
        const zip_int64_t want = std::min<qint64>(sizeof chunk, cap - data.size());
        const zip_int64_t got = zip_fread(file.get(), chunk, static_cast<zip_uint64_t>(want));
        if (got < 0)
            throw unreadable(name + u": "_s + libzipMessage(zip_file_get_error(file.get())));
        if (got == 0)
            break;
        data.append(chunk, static_cast<qsizetype>(got));
    }
    // A result longer than limit is not an error here; the caller drops it as too large.
    if (static_cast<zip_uint64_t>(data.size()) > declared && data.size() <= limit)
        throw unreadable(name + u": its data is longer than its header says"_s);
    return data;
}

} // namespace

QList<ArchiveMember> readZipBytes(QByteArrayView bytes)
{
    // libzip opens zero bytes as an empty archive; no file of that size is a ZIP archive.
    constexpr qsizetype END_RECORD_SIZE = 22;
    if (bytes.size() < END_RECORD_SIZE)
        throw unreadable(u"Not a zip archive"_s);
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* source =
        zip_source_buffer_create(bytes.data(), static_cast<zip_uint64_t>(bytes.size()), 0, &error);
    if (!source) {
        const QString message = libzipMessage(&error);
        zip_error_fini(&error);
        throw unreadable(message);
    }
    std::unique_ptr<zip_t, ArchiveCloser> archive(zip_open_from_source(source, ZIP_RDONLY, &error));
    if (!archive) {
        // A source that no archive took over is still the caller's to free.
        zip_source_free(source);
        const QString message = libzipMessage(&error);
        zip_error_fini(&error);
        throw unreadable(message);
    }
    zip_error_fini(&error);

    const QSet<qsizetype> nulNames = membersWithNulInName(bytes);
    QList<ArchiveMember> members;
    qint64 total = 0;
    const zip_int64_t count = zip_get_num_entries(archive.get(), 0);
    for (zip_int64_t i = 0; i < count; ++i) {
        const auto index = static_cast<zip_uint64_t>(i);
        zip_stat_t stat;
        zip_stat_init(&stat);
        if (zip_stat_index(archive.get(), index, 0, &stat) != 0)
            throw unreadable(libzipMessage(zip_get_error(archive.get())));
        if (!(stat.valid & ZIP_STAT_NAME) || !(stat.valid & ZIP_STAT_SIZE))
            throw unreadable(u"a member has no name or size"_s);
        // libzip decodes names flagged UTF-8 as such and others as CP437.
        const QString name = QString::fromUtf8(stat.name);
        // These names are skipped before the encryption and method checks, so an unwanted member
        // never fails the whole import.
        if (isIgnoredMemberName(name) || !isSafeMemberName(name) || nulNames.contains(i))
            continue;
        if ((stat.valid & ZIP_STAT_ENCRYPTION_METHOD) && stat.encryption_method != ZIP_EM_NONE)
            throw unreadable(name + u": encrypted members are not supported"_s);
        if ((stat.valid & ZIP_STAT_COMP_METHOD) && stat.comp_method != ZIP_CM_STORE &&
            stat.comp_method != ZIP_CM_DEFLATE)
            throw unreadable(name + u": only stored and deflated members are supported"_s);
        // Oversized members are skipped on their declared size without inflating; the size check
        // after reading catches those whose header understated it.
        if (stat.size > static_cast<zip_uint64_t>(MAX_MEMBER_BYTES))
            continue;
        QByteArray data = readBounded(archive.get(), index, name, stat.size, MAX_MEMBER_BYTES);
        if (data.size() > MAX_MEMBER_BYTES)
            continue;
        // Only kept members count toward the total, so skipped ones never push the archive over
        // MAX_ARCHIVE_BYTES.
        total += data.size();
        if (total > MAX_ARCHIVE_BYTES)
            throw Error(u"Archive too large to import safely."_s);
        members.append(ArchiveMember{name, std::move(data)});
    }
    return members;
}

} // namespace penlet::transfer
