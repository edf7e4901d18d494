#pragma once
// The data pipeline a report reads its rows through, in the order its source delivers them.

#include <QString>
#include <QStringList>
#include <QVariant>

#include <condition_variable>
#include <exception>
#include <mutex>
#include <utility>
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

// Rows read on another thread, handed over as they come so that the report is laid out while
// they are still being read. The reading side gives the fields once, then the rows in chunks, and
// ends with Finish() or Fail(); the report's side waits in First() for the fields and in Eof()
// for the next row or the end. Handing over is the only moment both sides touch the pipeline,
// under its mutex: what the reader wrote before it handed a chunk over, or before it finished,
// is seen complete by the side that took the chunk or saw the end.
class TIncomingPipeline : public TDataPipeline {
public:
    // The reading side.
    void SetFields(QStringList fields);
    void Add(std::vector<std::vector<QVariant>> &&rows);
    void Finish();
    // The reading failed: the report's side throws `failure` where it waits next.
    void Fail(std::exception_ptr failure);

    // The report's side: First() waits for the fields (or the end) and reads from the first row
    // again; Eof() waits until the next row or the end has come, and throws the reading's failure.
    void First() override;
    bool Eof() const override;
    void Next() override { ++m_row; }
    int FieldIndex(const QString &field) const override;
    QVariant Value(int fieldIndex) const override;

    // Waits for the end: the fields and every row, in the order read, taken out of the pipeline
    // (which reads as empty after it); the reading's failure is thrown.
    TMemoryPipeline TakeAll();

private:
    // Takes what has been handed over, waiting until there is something or the end.
    void take() const;

    mutable std::mutex m_lock;
    mutable std::condition_variable m_arrived;
    // under m_lock
    bool m_haveFields = false;
    QStringList m_handedFields;
    mutable std::vector<std::vector<std::vector<QVariant>>> m_handed;
    bool m_finished = false;
    std::exception_ptr m_failure;
    // the report's side's own
    QStringList m_fields;
    bool m_fieldsTaken = false;
    mutable std::vector<std::vector<QVariant>> m_rows;
    mutable bool m_ended = false;
    size_t m_row = 0;
};

} // namespace report
