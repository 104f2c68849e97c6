/*
 * Writes PDF's low-level syntax: number and string formatting for the other writers, and Objects.
 * Objects buffers the file's bytes, records each object's byte offset when begin starts it, and at
 * finish writes the cross-reference table from those offsets. Calls go reserve, then begin, put
 * and end (or putStream), with finish last.
 */
#include "platform/report/pdf/Syntax.h"

#include <QIODevice>
#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace yvo::report::pdf {

void cannotWrite(const QString& fileName, const QString& reason) {
    throw std::runtime_error(QStringLiteral("Cannot write %1: %2").arg(fileName, reason).toStdString());
}

// A number given in thousandths as PDF writes it: at most three decimals, no trailing zeros, then
// a blank.
void appendMilli(QByteArray& out, long long milli) {
    char buffer[32];
    char* const end = buffer + sizeof buffer;
    // Digits are written backwards from the buffer's end, so no reversal is needed. 32 bytes fit
    // any long long with its sign, point and blank.
    char* p = end;
    *--p = ' ';
    const bool negative = milli < 0;
    // Negating in unsigned arithmetic keeps the smallest long long from overflowing.
    unsigned long long rest = negative ? 0ULL - static_cast<unsigned long long>(milli) : milli;
    unsigned fraction = unsigned(rest % 1000);
    rest /= 1000;
    if (fraction) {
        int digits = 3;
        // For -1500, the fraction 500 drops two zeros to 5, which writes '5' and '.', then '1' and
        // '-', giving '-1.5 '.
        for (; fraction % 10 == 0; fraction /= 10)
            --digits;
        for (int i = 0; i < digits; ++i, fraction /= 10)
            *--p = char('0' + fraction % 10);
        *--p = '.';
    }
    // A do-while loop, so a whole part of 0 still writes '0': 250 gives '0.25 '.
    do {
        *--p = char('0' + rest % 10);
        rest /= 10;
    } while (rest);
    if (negative)
        *--p = '-';
    out.append(p, end - p);
}

long long milli(double value) {
    // Rounds to the nearest thousandth: 12.3456 becomes 12346 and prints as '12.346 '.
    return std::llround(value * 1000);
}

void appendNumber(QByteArray& out, double value) {
    appendMilli(out, milli(value));
}

void appendHex(QByteArray& out, quint32 value, int digits) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    // High nibble first, padded to the fixed width: 0x41 with 4 digits gives 0041.
    for (int shift = (digits - 1) * 4; shift >= 0; shift -= 4)
        out.append(kDigits[(value >> shift) & 0xF]);
}

// A text string for the document's information: plain where it is printable ASCII, else UTF-16.
QByteArray textString(const QString& text) {
    const bool ascii =
        std::all_of(text.begin(), text.end(), [](QChar c) { return c >= u' ' && c < QChar(0x7F); });
    QByteArray out;
    if (ascii) {
        out.append('(');
        for (const QChar c : text) {
            if (c == u'(' || c == u')' || c == u'\\')
                out.append('\\');
            out.append(char(c.unicode()));
        }
        out.append(')');
        return out;
    }
    out.append("<FEFF");
    for (const QChar c : text)
        appendHex(out, c.unicode(), 4);
    out.append('>');
    return out;
}

QByteArray deflated(const QByteArray& data, int level) {
    return qCompress(data, level).mid(4); // without qCompress's length prefix: a plain zlib stream
}

Objects::Objects(QIODevice& device, const QString& fileName) : m_device(device), m_fileName(fileName) {}

int Objects::reserve() {
    // Object 0 is the free entry held by m_offsets' first slot, so numbers start at 1. -1 marks an
    // object not yet begun.
    m_offsets.push_back(-1);
    return int(m_offsets.size()) - 1;
}

void Objects::put(const QByteArray& bytes) {
    m_buffer.append(bytes);
    if (m_buffer.size() >= (1 << 16))
        flush();
}

void Objects::flush() {
    if (m_buffer.isEmpty())
        return;
    if (m_device.write(m_buffer) != m_buffer.size())
        cannotWrite(m_fileName, m_device.errorString());
    m_written += m_buffer.size();
    m_buffer.clear();
}

void Objects::begin(int object) {
    // The offset counts the bytes still buffered as well, since they reach the device in order.
    m_offsets[std::size_t(object)] = m_written + m_buffer.size();
    put(QByteArray::number(object) + " 0 obj\n");
}

void Objects::putStream(int object, const QByteArray& dictionary, const QByteArray& data, bool deflate) {
    begin(object);
    const QByteArray body = deflate ? deflated(data) : data;
    put("<<" + dictionary + (deflate ? "/Filter/FlateDecode" : "") + "/Length " +
        QByteArray::number(body.size()) + ">>\nstream\n");
    put(body);
    put("\nendstream");
    end();
}

void Objects::finish(int catalog, int info, const QByteArray& id) {
    flush();
    const qint64 xref = m_written;
    QByteArray table =
        "xref\n0 " + QByteArray::number(qulonglong(m_offsets.size())) + "\n0000000000 65535 f \n";
    for (std::size_t object = 1; object < m_offsets.size(); ++object)
        table += QByteArray::number(m_offsets[object]).rightJustified(10, '0') + " 00000 n \n";
    table += "trailer\n<</Size " + QByteArray::number(qulonglong(m_offsets.size())) + "/Root " +
             QByteArray::number(catalog) + " 0 R/Info " + QByteArray::number(info) + " 0 R/ID[" + id + id +
             "]>>\nstartxref\n" + QByteArray::number(xref) + "\n%%EOF\n";
    put(table);
    flush();
}

} // namespace yvo::report::pdf
