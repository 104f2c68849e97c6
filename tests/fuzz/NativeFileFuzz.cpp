// libFuzzer over the native file's read: the input is written as YVO.mdb and read as a command reads
// it, copied into a private snapshot and checked as a billing file. A damaged or foreign file must end
// in one DbError, never a crash, a leak or a hang.
#include "data/BillingCheck.h"
#include "platform/db/DbError.h"
#include "platform/db/NativeFile.h"
#include "platform/db/Source.h"

#include <QFile>
#include <QTemporaryDir>
#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const QTemporaryDir folder;
    const QString file = folder.filePath(QStringLiteral("YVO.mdb"));
    {
        QFile out(file);
        if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return 0;
        out.write(reinterpret_cast<const char*>(data), qint64(size));
    }
    try {
        QByteArray stamp;
        yvo::db::FileSnapshot snapshot(yvo::db::copyNativeFile(file, stamp));
        yvo::db::checkBillingSnapshot(snapshot, file)(snapshot.database());
    } catch (const yvo::db::DbError&) {
        // A damaged or foreign file is expected to be refused.
    }
    return 0;
}
