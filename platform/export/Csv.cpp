#include "platform/export/Csv.h"

#include "platform/export/Table.h"
#include "platform/io/OutputTarget.h"
#include "platform/text/Regional.h"

#include <QDateTime>
#include <QIODevice>
#include <QLocale>
#include <stdexcept>

namespace yvo::exporting {

namespace {

QString quoted(const QString& field, QChar separator) {
    if (!field.contains(separator) && !field.contains(u'"') && !field.contains(u'\n') &&
        !field.contains(u'\r'))
        return field;
    QString text = field;
    text.replace(u'"', QStringLiteral("\"\""));
    return u'"' + text + u'"';
}

// Two decimals, rounded as the report rounds, with the decimal separator the locale's spreadsheet
// reads: "," with the ";" list separator, else ".". Digits are always 0-9.
QString amountText(const QVariant& value, QChar separator) {
    if (value.isNull())
        return {};
    QString text = text::formatMask(value.toDouble(), u"0.00");
    return text.replace(QLocale().decimalPoint(),
                        separator == u';' ? QStringLiteral(",") : QStringLiteral("."));
}

QString dateText(const QVariant& value) {
    const QDateTime dateTime = value.toDateTime();
    if (!dateTime.isValid())
        return {};
    return dateTime.time() == QTime(0, 0) ? dateTime.toString(u"yyyy-MM-dd")
                                          : dateTime.toString(u"yyyy-MM-dd HH:mm:ss");
}

// A spreadsheet opening the file would take a text beginning with one of these as a formula (a client
// named "=HYPERLINK(…)" runs as one): such a text keeps a leading apostrophe, shown as text.
QString inert(const QString& text) {
    if (!text.isEmpty() && QStringView(u"=+-@\t\r").contains(text.front()))
        return u'\'' + text;
    return text;
}

QString fieldText(const Column& column, const QVariant& value, QChar separator) {
    switch (column.kind) {
    case ColumnKind::Amount:
        return amountText(value, separator);
    case ColumnKind::DateTime:
        return dateText(value);
    case ColumnKind::Text:
        break;
    }
    return inert(value.toString());
}

} // namespace

QChar listSeparator(const QLocale& locale) {
    return locale.decimalPoint() == QStringLiteral(",") ? u';' : u',';
}

void writeCsv(const Table& table, QIODevice& device) {
    const QChar separator = listSeparator(QLocale());
    QString text = QStringLiteral("\uFEFF");
    const auto addLine = [&](const QString& group, auto&& field) {
        QStringList fields;
        if (table.grouped())
            fields << quoted(inert(group), separator);
        for (std::size_t column = 0; column < table.columns.size(); ++column)
            fields << quoted(field(column), separator);
        text += fields.join(separator) + QStringLiteral("\r\n");
    };
    addLine(table.groupHeading, [&](std::size_t column) { return table.columns[column].heading; });
    for (const Table::Row& row : table.rows)
        addLine(row.group, [&](std::size_t column) {
            return fieldText(table.columns[column], row.values[column], separator);
        });
    const QByteArray bytes = text.toUtf8();
    if (device.write(bytes) != bytes.size())
        throw std::runtime_error(device.errorString().toStdString());
}

void saveCsv(const Table& table, const QString& fileName) {
    io::OutputTarget target(fileName);
    io::writeInto(target, fileName, [&](QIODevice& device) { writeCsv(table, device); });
}

} // namespace yvo::exporting
