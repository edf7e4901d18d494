#pragma once
// The data pipeline a report reads its rows through, in the order its source delivers them.

#include <QString>
#include <QStringList>
#include <QVariant>

#include <vector>

namespace db {
class TQuery;
}

namespace report {

class TDataPipeline {
public:
    virtual ~TDataPipeline() = default;
    virtual void First() = 0;
    virtual bool Eof() const = 0;
    virtual void Next() = 0;
    // -1 when the source has no such field.
    virtual int FieldIndex(const QString &field) const = 0;
    virtual QVariant Value(int fieldIndex) const = 0;
};

// Over a query, read from its first row on every production; a closed query is opened then
// (and left open for its owner to close).
class TDBPipeline : public TDataPipeline {
public:
    explicit TDBPipeline(db::TQuery *dataSource = nullptr) : DataSource(dataSource) {}
    db::TQuery *DataSource;

    void First() override;
    bool Eof() const override;
    void Next() override;
    int FieldIndex(const QString &field) const override;
    QVariant Value(int fieldIndex) const override;
};

// Rows held in memory.
class TMemoryPipeline : public TDataPipeline {
public:
    TMemoryPipeline() = default;
    TMemoryPipeline(QStringList fields, std::vector<std::vector<QVariant>> rows)
        : Fields(std::move(fields)), Rows(std::move(rows)) {}
    QStringList Fields;
    std::vector<std::vector<QVariant>> Rows;

    void First() override { m_row = 0; }
    bool Eof() const override { return m_row >= Rows.size(); }
    void Next() override { ++m_row; }
    int FieldIndex(const QString &field) const override;
    QVariant Value(int fieldIndex) const override;

private:
    size_t m_row = 0;
};

} // namespace report
