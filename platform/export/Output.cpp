/*
 * Runs one spreadsheet writer against an open output target and commits it only after the writer
 * returns, so a throw leaves nothing committed. It also supplies the author's name and rejects
 * output lists where two entries resolve to one file.
 */
#include "platform/export/Output.h"

#include "platform/io/OutputTarget.h"

#include <pwd.h>
#include <stdexcept>
#include <unistd.h>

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
    // Reached only when write returned normally; any exception above skips the commit.
    target.commit();
}

QString userName() {
    const passwd* user = getpwuid(getuid());
    // getpwuid returns null when the uid has no password entry, hence the fallback to the
    // environment.
    return user ? QString::fromLocal8Bit(user->pw_name) : qEnvironmentVariable("USER");
}

void checkSeparateFiles(const std::vector<std::pair<QString, QString>>& outputs) {
    // Checks each unordered pair once, n(n-1)/2 comparisons; the message names the earlier
    // requester first.
    for (std::size_t second = 1; second < outputs.size(); ++second)
        for (std::size_t first = 0; first < second; ++first)
            if (io::sameFile(outputs[first].second, outputs[second].second))
                throw std::invalid_argument(
                    QStringLiteral("%1 and %2 name the same file %3: each output needs a file of its own")
                        .arg(outputs[first].first, outputs[second].first, outputs[second].second)
                        .toStdString());
}

} // namespace yvo::exporting
