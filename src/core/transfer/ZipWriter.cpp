/*
 * Builds ZIP archives in memory by compressing members with zlib, in parallel when written through
 * writeZipBytes, and handing libzip the finished deflate streams through a callback source.
 * deflateMember produces each member's raw deflate bytes with CRC and size, and ZipBuilder holds
 * those in order. finish opens a libzip archive over an empty buffer source, adds one callback
 * source per member, closes it and reads the packed bytes back. The callback sources point into
 * ZipBuilder's member list, so that list must stay untouched until zip_close has run.
 */
#include "core/transfer/ZipWriter.h"

#include "core/common/Error.h"
#include "core/transfer/ParallelFor.h"

#include <QThreadPool>

#include <zip.h>
#include <zlib.h>

#include <cstring>
#include <memory>

using namespace Qt::StringLiterals;

namespace penlet::transfer {
namespace {

// Level 6 is the level zlib uses by default, a balance of speed and size.
constexpr int DEFLATE_LEVEL = 6;
// Members are handed out to workers in runs of this many, so ten thousand small files do not
// cost ten thousand queue round trips.
constexpr qsizetype BATCH = 64;

QList<DeflatedData> deflateAll(const QList<ZipEntry>& entries, QThreadPool& pool)
{
    QList<DeflatedData> results(entries.size());
    // The pointer is taken once before workers start, and each index writes only its own slot, so
    // workers never touch the list itself.
    DeflatedData* out = results.data();
    parallelFor(pool, entries.size(), BATCH, [&](qsizetype i) { out[i] = deflateMember(entries.at(i).data); });
    return results;
}

// A libzip source serving one member's already-deflated bytes; its stat tells libzip the method,
// sizes and CRC, so libzip copies the data instead of compressing it again.
struct PrecompressedSource
{
    // Points at a Member's data inside ZipBuilder::m_members, which must outlive zip_close.
    const DeflatedData* deflated;
    time_t mtime;
    // Read position within the deflated bytes, reset on each open so libzip may read the data
    // again.
    zip_uint64_t offset = 0;
    zip_error_t error;
};

zip_int64_t precompressedCallback(void* userdata, void* data, zip_uint64_t length, zip_source_cmd_t command)
{
    auto* source = static_cast<PrecompressedSource*>(userdata);
    switch (command) {
    case ZIP_SOURCE_OPEN:
        source->offset = 0;
        return 0;
    case ZIP_SOURCE_READ: {
        // Once the offset reaches the end, n is 0, which libzip takes as the end of the data.
        const auto available = static_cast<zip_uint64_t>(source->deflated->bytes.size()) - source->offset;
        const zip_uint64_t n = std::min(length, available);
        std::memcpy(data, source->deflated->bytes.constData() + source->offset, n);
        source->offset += n;
        return static_cast<zip_int64_t>(n);
    }
    case ZIP_SOURCE_CLOSE:
        return 0;
    case ZIP_SOURCE_STAT: {
        auto* stat = static_cast<zip_stat_t*>(data);
        zip_stat_init(stat);
        stat->valid = ZIP_STAT_SIZE | ZIP_STAT_COMP_SIZE | ZIP_STAT_COMP_METHOD | ZIP_STAT_CRC |
                      ZIP_STAT_MTIME | ZIP_STAT_ENCRYPTION_METHOD;
        stat->size = static_cast<zip_uint64_t>(source->deflated->size);
        stat->comp_size = static_cast<zip_uint64_t>(source->deflated->bytes.size());
        stat->comp_method = ZIP_CM_DEFLATE;
        stat->encryption_method = ZIP_EM_NONE;
        stat->crc = source->deflated->crc;
        stat->mtime = source->mtime;
        return sizeof(zip_stat_t);
    }
    case ZIP_SOURCE_ERROR:
        return zip_error_to_data(&source->error, data, length);
    case ZIP_SOURCE_FREE:
        zip_error_fini(&source->error);
        // Once the source exists libzip owns this state and frees it through this command.
        delete source;
        return 0;
    case ZIP_SOURCE_SUPPORTS:
        return zip_source_make_command_bitmap(ZIP_SOURCE_OPEN, ZIP_SOURCE_READ, ZIP_SOURCE_CLOSE,
                                              ZIP_SOURCE_STAT, ZIP_SOURCE_ERROR, ZIP_SOURCE_FREE, -1);
    default:
        // Unsupported commands record ZIP_ER_OPNOTSUPP so that ZIP_SOURCE_ERROR can report it.
        zip_error_set(&source->error, ZIP_ER_OPNOTSUPP, 0);
        return -1;
    }
}

Error packingFailed(zip_error_t* error)
{
    return Error(u"Cannot write the archive: "_s + QString::fromUtf8(zip_error_strerror(error)));
}

} // namespace

DeflatedData deflateMember(QByteArrayView input)
{
    DeflatedData out;
    out.size = input.size();
    // The CRC covers the original bytes, as a ZIP header stores it.
    out.crc = static_cast<quint32>(crc32(crc32(0L, Z_NULL, 0), reinterpret_cast<const Bytef*>(input.data()),
                                         static_cast<uInt>(input.size())));
    z_stream stream{};
    // Negative window bits: a raw deflate stream, as a ZIP member holds it.
    if (deflateInit2(&stream, DEFLATE_LEVEL, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        throw Error(u"Cannot start compressing"_s);
    // deflateBound sizes the output for the whole input, so a single deflate call with Z_FINISH is
    // expected to reach Z_STREAM_END.
    out.bytes.resize(static_cast<qsizetype>(deflateBound(&stream, static_cast<uLong>(input.size()))));
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(input.data()));
    stream.avail_in = static_cast<uInt>(input.size());
    stream.next_out = reinterpret_cast<Bytef*>(out.bytes.data());
    stream.avail_out = static_cast<uInt>(out.bytes.size());
    const int status = deflate(&stream, Z_FINISH);
    out.bytes.resize(static_cast<qsizetype>(stream.total_out));
    out.bytes.squeeze(); // the bound is generous, and ten thousand members keep theirs until packed
    // The stream is ended before the status is checked, so its memory is released on failure too.
    deflateEnd(&stream);
    if (status != Z_STREAM_END)
        throw Error(u"Cannot compress an archive member"_s);
    return out;
}

void ZipBuilder::add(const QString& path, DeflatedData data)
{
    // The name becomes UTF-8 here and the compressed data is moved in.
    m_members.append(Member{path.toUtf8(), std::move(data)});
}

QByteArray writeZipBytes(const QList<ZipEntry>& entries, const QDateTime& modified, QThreadPool& pool)
{
    // Every member is compressed before any is added, so the builder only ever receives finished
    // data.
    QList<DeflatedData> deflated = deflateAll(entries, pool);
    ZipBuilder builder(modified);
    for (qsizetype i = 0; i < entries.size(); ++i)
        builder.add(entries.at(i).path, std::move(deflated[i]));
    return builder.finish();
}

QByteArray ZipBuilder::finish()
{
    const time_t mtime = static_cast<time_t>(m_modified.toSecsSinceEpoch());

    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* buffer = zip_source_buffer_create(nullptr, 0, 0, &error);
    if (!buffer)
        throw packingFailed(&error);
    zip_t* archive = zip_open_from_source(buffer, ZIP_TRUNCATE, &error);
    if (!archive) {
        zip_source_free(buffer);
        throw packingFailed(&error);
    }
    // Without this extra reference zip_close would free the buffer together with the archive.
    zip_source_keep(buffer); // read back after zip_close
    // Copies the archive's error before zip_discard frees it, releases the archive and buffer, and
    // returns the Error for the caller to throw.
    auto abandon = [&] {
        zip_error_t copy;
        zip_error_init(&copy);
        zip_error_set(&copy, zip_error_code_zip(zip_get_error(archive)),
                      zip_error_code_system(zip_get_error(archive)));
        zip_discard(archive);
        zip_source_free(buffer);
        return packingFailed(&copy);
    };

    for (const Member& m : std::as_const(m_members)) {
        auto* state = new PrecompressedSource{&m.data, mtime, 0, {}};
        zip_error_init(&state->error);
        zip_source_t* member = zip_source_function(archive, precompressedCallback, state);
        if (!member) {
            // libzip did not take the state, so it is freed here.
            zip_error_fini(&state->error);
            delete state;
            throw abandon();
        }
        const zip_int64_t index = zip_file_add(archive, m.name.constData(), member, ZIP_FL_ENC_UTF_8);
        if (index < 0) {
            // The member source stays the caller's when zip_file_add fails.
            zip_source_free(member);
            throw abandon();
        }
        if (zip_file_set_mtime(archive, static_cast<zip_uint64_t>(index), mtime, 0) != 0)
            throw abandon();
    }
    if (zip_close(archive) != 0)
        throw abandon();
    m_members.clear(); // packed: only the archive's own bytes need to stay

    QByteArray bytes;
    zip_stat_t stat;
    zip_stat_init(&stat);
    // The kept buffer now holds the finished archive; its stat gives the length for a single read.
    if (zip_source_stat(buffer, &stat) != 0 || zip_source_open(buffer) != 0) {
        zip_source_free(buffer);
        throw Error(u"Cannot write the archive: the packed bytes cannot be read back"_s);
    }
    bytes.resize(static_cast<qsizetype>(stat.size));
    const zip_int64_t read = zip_source_read(buffer, bytes.data(), stat.size);
    zip_source_close(buffer);
    zip_source_free(buffer);
    if (read != static_cast<zip_int64_t>(stat.size))
        throw Error(u"Cannot write the archive: the packed bytes cannot be read back"_s);
    return bytes;
}

} // namespace penlet::transfer
