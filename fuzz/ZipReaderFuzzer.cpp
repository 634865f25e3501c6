// The archive reader and what looks at its members before parsing: the manifest and the choice of
// parser. A damaged archive may only be refused with penlet::Error.
#include "FuzzInput.h"

#include "core/common/Error.h"
#include "core/transfer/Manifest.h"
#include "core/transfer/ParserChoice.h"
#include "core/transfer/TransferLimits.h"
#include "core/transfer/ZipReader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace penlet::transfer;
    QList<ArchiveMember> members;
    try {
        members = readZipBytes(penlet::fuzz::bytesOf(data, size));
    } catch (const penlet::Error&) {
        return 0;
    }
    qint64 total = 0;
    for (const auto& member : members) {
        if (member.size() > MAX_MEMBER_BYTES || member.path.isEmpty())
            __builtin_trap();
        total += member.size();
    }
    if (total > MAX_ARCHIVE_BYTES)
        __builtin_trap();
    const auto manifest = findManifest(members);
    for (const auto& member : members)
        (void)chooseParser(member, manifest);
    return 0;
}
