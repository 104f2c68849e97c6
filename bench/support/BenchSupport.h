#pragma once
// What the benchmarks share: a program folder for a billing file, the product codes of every
// income and expense category, as the main window lists them with the type Both, and the process's
// memory.

#include "data/YVODataModule.h"
#include "platform/db/ProgramFile.h"
#include "platform/db/Query.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <fstream>
#include <string>
#include <vector>

namespace yvo::bench {

// A temporary program folder whose YVO.mdb links to a billing file, taken as the program's folder:
// the data modules then open that file as the program would.
class ProgramFolder {
public:
    explicit ProgramFolder(const QString& billingFile) {
        QFile::link(QFileInfo(billingFile).absoluteFilePath(), m_folder.filePath(QStringLiteral("YVO.mdb")));
        db::setProgramFilePath(m_folder.filePath(QStringLiteral("YVOreport")));
    }
    QString filePath(const QString& name) const { return m_folder.filePath(name); }

private:
    QTemporaryDir m_folder;
};

inline std::vector<qint32> allCategoryCodes(TdmYVO& yvo) {
    std::vector<qint32> codes;
    yvo.QCatagory->close();
    yvo.QCatagory->parameterByName(QStringLiteral("TYPE1")).setValue(QStringLiteral("IN"));
    yvo.QCatagory->parameterByName(QStringLiteral("TYPE2")).setValue(QStringLiteral("EX"));
    for (yvo.QCatagory->open(); !yvo.QCatagory->eof(); yvo.QCatagory->next())
        codes.push_back(yvo.QCatagory->fieldByName(u"ProductCode").asInteger());
    return codes;
}

// A field of /proc/self/status in bytes: "VmRSS" now, "VmHWM" at its peak.
inline long statusBytes(const std::string& key) {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind(key + ":", 0) == 0)
            return std::stol(line.substr(key.size() + 1)) * 1024;
    return 0;
}

} // namespace yvo::bench
