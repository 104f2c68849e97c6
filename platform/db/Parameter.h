#pragma once
// A query's :NAME parameters: each one's value, and where names stand in an SQL text.

#include <QString>
#include <QVariant>
#include <vector>

namespace yvo::db {

class Query;

class Parameter {
public:
    const QString& name() const { return m_name; }
    const QVariant& value() const { return m_value; }
    void setValue(const QString& value) { m_value = value; }
    void clear() { m_value = QVariant(); }

private:
    friend class Query;
    explicit Parameter(QString name) : m_name(std::move(name)) {}
    QString m_name;
    QVariant m_value;
};

// The names of the parameters in sql, in order of first appearance, each once (names compared
// ignoring case): ":NAME" outside quotes, brackets, backquotes and "--" comments.
std::vector<QString> parameterNames(const QString& sql);

} // namespace yvo::db
