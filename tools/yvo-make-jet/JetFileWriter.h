#pragma once
// A writer of Access (Jet 4) files for tests and benchmarks: user tables of fixed-size and text columns,
// any number of rows, no indexes, in the layout the format notes of the mdbtools project describe.
//
//   page 0        the database definition page (Jet 4, not encrypted)
//   page 1        a data page holding every table's page usage maps (one row each)
//   page 2        the table definition of the catalog MSysObjects, its rows on page 3
//   then          per table: its definition page, then its data pages, in the order written
//   at the end    the usage map pages (type 0x05) the maps point to
//
// Tables are written one after another and streamed: a full data page goes to the file at once, so
// the memory used does not grow with the rows. The definitions are written when a table ends, the
// catalog and the usage maps when the file is finished.

#include <QString>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <variant>
#include <vector>

namespace yvo::jetmake {

// The Access column types written, by their type codes.
enum class ColumnType : std::uint8_t {
    YesNo = 0x01,
    Integer = 0x03, // 16 bits
    Long = 0x04,    // 32 bits
    Currency = 0x05,
    Double = 0x07,
    DateTime = 0x08,
    Text = 0x0A,
    Ole = 0x0B, // always written empty (NULL): the catalog's property column
};

struct Column {
    QString name;
    ColumnType type = ColumnType::Long;
    int textLength = 0; // characters, Text only: 1 to 255
};

// A value of one cell: NULL, a Yes/No flag, a whole number (Integer, Long), a number (Currency,
// Double, a serial date) or a text.
using Value = std::variant<std::monostate, bool, std::int64_t, double, QString>;

class JetFileWriter {
public:
    // Writes path from its start: a new file of the caller's (a file there is emptied first). Throws
    // std::runtime_error.
    explicit JetFileWriter(const std::filesystem::path& path);
    ~JetFileWriter();
    JetFileWriter(const JetFileWriter&) = delete;
    JetFileWriter& operator=(const JetFileWriter&) = delete;

    // Starts the next table; the previous one must have ended.
    void beginTable(const QString& name, std::vector<Column> columns);
    // One row, a value per column. Throws std::invalid_argument for a value the column cannot hold
    // (a text longer than the column, a whole number out of range, a NULL Yes/No flag, a wrong kind),
    // naming the table and the column.
    void addRow(const std::vector<Value>& values);
    void endTable();
    // Writes the catalog and the usage maps and closes the file. Without it the file is incomplete.
    void finish();

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

} // namespace yvo::jetmake
