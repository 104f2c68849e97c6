#pragma once
// PDF's own syntax, as the writer puts it down: numbers in thousandths, hexadecimal codes, text
// strings, deflated streams, and the file as numbered objects with the cross-reference table that
// finds them. Nothing here knows pages or fonts.

#include <QByteArray>
#include <QString>
#include <vector>

class QIODevice;

namespace yvo::report::pdf {

constexpr double kPointsPerMm = 72 / 25.4;
// Deflate level of page streams: level 1 compresses a report page a little less than the default
// level at a fraction of its time.
constexpr int kDeflateLevel = 1;

[[noreturn]] void cannotWrite(const QString& fileName, const QString& reason);

// A number given in thousandths as PDF writes it: at most three decimals, no trailing zeros, then
// a blank.
void appendMilli(QByteArray& out, long long milli);
long long milli(double value);
void appendNumber(QByteArray& out, double value);
void appendHex(QByteArray& out, quint32 value, int digits);
// A text string for the document's information: plain where it is printable ASCII, else UTF-16.
QByteArray textString(const QString& text);
QByteArray deflated(const QByteArray& data, int level = kDeflateLevel);

// A PDF file being written object by object onto a device, buffered; an object's number is
// reserved before it is written, so objects may name objects written later. Throws naming the file
// when the device refuses a write.
class Objects {
public:
    Objects(QIODevice& device, const QString& fileName);

    int reserve();
    void begin(int object);
    void end() { put("\nendobj\n"); }
    void put(const QByteArray& bytes);
    void putStream(int object, const QByteArray& dictionary, const QByteArray& data, bool deflate = true);
    void flush();
    // The cross-reference table of every object and the trailer naming the root, the information
    // dictionary and the file's ID; the file ends there.
    void finish(int catalog, int info, const QByteArray& id);

    const QString& fileName() const { return m_fileName; }

private:
    QIODevice& m_device;
    const QString m_fileName;
    QByteArray m_buffer;
    qint64 m_written = 0;
    std::vector<qint64> m_offsets{0};
};

} // namespace yvo::report::pdf
