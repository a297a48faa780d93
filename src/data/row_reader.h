#pragma once

#include "data/database.h"
#include "models/record_fields.h"

#include <cstring>
#include <string>
#include <string_view>
#include <vector>

// Reads the rows of one statement straight into records: each field's column
// is looked up by name once, when the reader is made, and every row is then
// read column by column into the record's members, without a column map.
//
// A value of another kind than its field takes (NULL in a required field, a
// text where a number belongs, a blob) is not read here: read() says false and
// the caller reads that row through its column map, whose rules and error
// texts are the reference (the record conversion of models/column_map.h).
//
// A text equal to the one read for the same column in the row before shares
// that row's string instead of a new copy: the leaks of one project repeat
// their project id and units row after row.
template<typename Record>
class RowReader
{
public:
    explicit RowReader(const Statement &st)
    {
        const int columns = st.columnCount();
        for (const RecordField<Record> &field : Record::fields()) {
            Slot slot{-1, field.member, {}, {}};
            for (int i = 0; i < columns; ++i) {
                if (std::strcmp(st.columnName(i), field.name) == 0) {
                    slot.column = i;
                    break;
                }
            }
            if (slot.column < 0)
                m_complete = false;
            m_slots.push_back(std::move(slot));
        }
    }

    // Reads the statement's current row into `record`. False when the row
    // must be read through its column map (see above); `record` is then
    // partly written.
    bool read(const Statement &st, Record &record)
    {
        if (!m_complete)
            return false;
        for (Slot &slot : m_slots) {
            if (!std::visit([&](auto member) { return readInto(st, slot, record.*member); }, slot.member))
                return false;
        }
        return true;
    }

private:
    struct Slot
    {
        int column;
        typename RecordField<Record>::Member member;
        std::string lastBytes; // the text read last in this column
        QString lastText;      // and its string
    };

    static bool readInto(const Statement &st, Slot &slot, QString &out)
    {
        if (st.kind(slot.column) != Statement::Kind::Text)
            return false;
        const std::string_view bytes = st.textBytes(slot.column);
        if (bytes != slot.lastBytes || slot.lastText.isNull()) {
            slot.lastText = QString::fromUtf8(bytes.data(), qsizetype(bytes.size()));
            slot.lastBytes.assign(bytes);
        }
        out = slot.lastText;
        return true;
    }

    static bool readInto(const Statement &st, Slot &slot, double &out)
    {
        switch (st.kind(slot.column)) {
        case Statement::Kind::Real:
            out = st.real(slot.column);
            return true;
        case Statement::Kind::Integer:
            out = double(st.integer(slot.column));
            return true;
        default:
            return false;
        }
    }

    static bool readInto(const Statement &st, Slot &slot, qint64 &out)
    {
        if (st.kind(slot.column) != Statement::Kind::Integer)
            return false;
        out = st.integer(slot.column);
        return true;
    }

    template<typename T>
    static bool readInto(const Statement &st, Slot &slot, std::optional<T> &out)
    {
        if (st.kind(slot.column) == Statement::Kind::Null) {
            out.reset();
            return true;
        }
        return readInto(st, slot, out.emplace());
    }

    std::vector<Slot> m_slots;
    bool m_complete = true;
};
