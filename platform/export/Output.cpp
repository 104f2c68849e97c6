#include "platform/export/Output.h"

#include "platform/io/OutputTarget.h"

#include <stdexcept>

namespace yvo::exporting {

void writeInto(io::OutputTarget& target, const QString& fileName,
               const std::function<void(QIODevice&)>& write) {
    try {
        write(target.device());
    } catch (const std::exception& error) {
        throw std::runtime_error(QStringLiteral("Cannot write %1: %2")
                                     .arg(fileName, QString::fromStdString(error.what()))
                                     .toStdString());
    }
    target.commit();
}

} // namespace yvo::exporting
