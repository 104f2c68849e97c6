#pragma once
// A report for the preview tests: Letter pages of 25 rows of 10 mm, each row "Client n", grouped
// every groupSize rows under a header "Group g" (each header takes one row's room).
#include "platform/preview/FindBar.h"
#include "platform/preview/PreviewWindow.h"
#include "platform/report/DataSet.h"
#include "platform/report/Report.h"
#include "tests/support/TestSupport.h"

#include <QCoreApplication>

namespace yvo::test {

struct PreviewFixture {
    report::Report report{QStringLiteral("Preview")};
    report::MemoryDataSet data{{QStringLiteral("grp"), QStringLiteral("name")}, {}};

    explicit PreviewFixture(int rows, int groupSize = 0) {
        using namespace yvo::report;
        report.setDataSet(&data);
        for (int i = 1; i <= rows; ++i)
            data.rows().push_back(
                {groupSize > 0 ? QStringLiteral("Group %1").arg((i - 1) / groupSize + 1) : QString(),
                 groupSize > 0 ? QStringLiteral("Client %1").arg(i) : QString::number(i)});
        if (groupSize > 0) {
            Band header;
            header.name = "Header";
            header.kind = BandKind::GroupHeader;
            header.groupExpression = "grp";
            header.height = 10;
            Element key;
            key.name = "Key";
            key.kind = ElementKind::DataText;
            key.text = "grp";
            key.rect = {0, 1, 60, 5};
            header.add(key);
            report.addBand(std::move(header));
        }
        Band detail;
        detail.name = "Detail";
        detail.kind = BandKind::Detail;
        detail.height = 10;
        Element text;
        text.name = "N";
        text.kind = ElementKind::DataText;
        text.text = "name";
        text.rect = {10, 1, 40, 5};
        detail.add(text);
        report.addBand(std::move(detail));
    }
};

inline void finishGeneration(preview::PreviewWindow& window) {
    while (window.generating())
        QCoreApplication::processEvents();
}

// Runs the event loop until the find bar has searched every page for its text.
inline void finishSearch(preview::FindBar& find) {
    while (find.searching())
        QCoreApplication::processEvents();
}

} // namespace yvo::test
