#pragma once
// Fields and field definitions of a data set.
//
// A field definition (FieldDef) names a column and its type; a Field is the live
// column of an open data set through which the current record is read and written.
// Values are QVariant, null is an invalid QVariant. Each type keeps its values in one
// QVariant type, whatever was assigned:
//
//   String, Memo, FmtMemo            QString
//   SmallInt, Integer, Word, AutoInc int
//   LargeInt                         qlonglong
//   Boolean                          bool
//   Float, Currency, BCD             double (BCD rounded to its scale)
//   Date, Time, DateTime             double holding a TDateTime (Date keeps the day only,
//                                    Time the time of day only)
//   Blob                             QByteArray
//
// Text reading and writing (AsString, SetAsString) follow the library's tolerant
// conversions: TextToInt, TextToFloat, TextToDateTime, never an error for bad text.

#include "basis/DateTime.h"

#include <QString>
#include <QStringList>
#include <QVariant>

#include <memory>
#include <vector>

namespace ds {

class DataSet;

enum class FieldType {
    Unknown,
    String,   // size = declared length in characters
    SmallInt,
    Integer,
    Word,     // unsigned 16 bits
    LargeInt,
    Boolean,
    Float,
    Currency,
    BCD,      // size = scale (digits after the decimal point)
    Date,
    Time,
    DateTime,
    Memo,
    FmtMemo,  // formatted memo
    Blob,
    AutoInc,  // integer numbered by the table on insert
};

// At most this many field definitions per data set.
inline constexpr int kMaxFieldDefs = 256;

// The German type word used in messages ("String", "Integer", ...).
QString FieldTypeName(FieldType type);
bool IsBlobType(FieldType type);     // Memo, FmtMemo, Blob
bool IsIntegerType(FieldType type);  // SmallInt, Integer, Word, AutoInc, LargeInt
bool IsFloatType(FieldType type);    // Float, Currency, BCD
bool IsDateType(FieldType type);     // Date, Time, DateTime

struct FieldDef {
    QString name;
    FieldType type = FieldType::Unknown;
    int size = 0;          // String: length; BCD: scale; otherwise 0
    bool required = false; // posting refuses a null value
};

// The ordered field definitions of a data set. Names compare without regard to case.
class FieldDefList {
public:
    // Throws Exception for an empty name, a name already defined, or more than
    // kMaxFieldDefs definitions. Returns the new definition's index.
    int Add(const QString& name, FieldType type, int size = 0, bool required = false);
    int Add(const FieldDef& def);
    void Clear();
    int Count() const { return static_cast<int>(defs_.size()); }
    bool IsEmpty() const { return defs_.empty(); }
    const FieldDef& At(int index) const { return defs_.at(static_cast<size_t>(index)); }
    FieldDef& At(int index) { return defs_.at(static_cast<size_t>(index)); }
    int IndexOf(const QString& name) const; // -1 when none
    const FieldDef* Find(const QString& name) const;
    const std::vector<FieldDef>& Items() const { return defs_; }

private:
    std::vector<FieldDef> defs_;
};

// Converts any value to the stored QVariant type of a field type (see the table at the
// top). Texts are read with the tolerant text conversions; an empty text becomes null
// for every type except String and the memo types. A null value stays null.
QVariant NormalizeValue(FieldType type, int size, const QVariant& value);
// The text of a stored value: decimal digits for integers; floats with up to 15
// significant digits and the locale's decimal separator; "dd.mm.yyyy", "hh:mm:ss" or
// both (time left out at midnight) for Date, Time and DateTime; "True"/"False" for
// Boolean; the bytes as 1252 characters for Blob; the empty text for null.
QString ValueToText(FieldType type, const QVariant& value);
// A stored value as a variant that says what it is, for code that formats by the
// variant's kind (FormatByCode): QDate for Date, QTime for Time, QDateTime for
// DateTime, so that a day number is not taken for a plain number; every other
// value, and null, unchanged.
QVariant TypedValue(FieldType type, const QVariant& value);
// Floating point text as the library writes it: up to 15 significant digits, the
// locale's decimal separator, no group separators, exponent as "E20" / "E-7".
QString FloatToText(double value);

// A live column of an open data set. Owned by its data set; valid while the data set
// keeps its fields (closing a data set keeps them unless the data set drops them).
class Field {
public:
    Field(DataSet* dataSet, int index, const FieldDef& def);
    Field(const Field&) = delete;
    Field& operator=(const Field&) = delete;

    DataSet* GetDataSet() const { return dataSet_; }
    int Index() const { return index_; }
    const QString& FieldName() const { return name_; }
    FieldType DataType() const { return type_; }
    // String: declared length; BCD: scale; otherwise 0.
    int Size() const { return size_; }
    // Bytes the value takes in a record: a String's length plus one, like the platform.
    int DataSize() const;
    bool IsBlob() const { return IsBlobType(type_); }

    bool Visible() const { return visible_; }
    void SetVisible(bool visible);
    bool Required() const { return required_; }
    void SetRequired(bool required) { required_ = required; }
    bool ReadOnly() const { return readOnly_; }
    void SetReadOnly(bool readOnly) { readOnly_ = readOnly; }
    // Column caption for views; the field name unless set.
    QString DisplayLabel() const { return displayLabel_.isEmpty() ? name_ : displayLabel_; }
    void SetDisplayLabel(const QString& label) { displayLabel_ = label; }
    // Preferred view width in characters; 0 = decided by the view.
    int DisplayWidth() const { return displayWidth_; }
    void SetDisplayWidth(int width) { displayWidth_ = width; }

    // The current record's value: the edit buffer while editing or inserting, else the
    // stored row; null on an empty or closed data set.
    QVariant Value() const;
    // Needs the data set in edit, insert or set-key state (else throws Exception).
    // Throws Exception for a read-only field and for a text longer than Size().
    // Marks the field changed for this edit and notifies the data links.
    void SetValue(const QVariant& value);
    bool IsNull() const { return Value().isNull(); }
    void Clear() { SetValue(QVariant()); }

    QString AsString() const { return ValueToText(type_, Value()); }
    // The value as a variant of its own kind (see TypedValue), for formatting.
    QVariant AsTypedValue() const { return TypedValue(type_, Value()); }
    void SetAsString(const QString& text) { SetValue(QVariant(text)); }
    int AsInteger() const;        // null gives 0
    void SetAsInteger(int value) { SetValue(QVariant(value)); }
    qint64 AsLargeInt() const;
    void SetAsLargeInt(qint64 value) { SetValue(QVariant(qlonglong(value))); }
    double AsFloat() const;       // null gives 0
    void SetAsFloat(double value) { SetValue(QVariant(value)); }
    bool AsBoolean() const;       // null gives false
    void SetAsBoolean(bool value) { SetValue(QVariant(value)); }
    TDateTime AsDateTime() const; // null gives 0
    void SetAsDateTime(TDateTime value);
    QByteArray AsBytes() const;
    void SetAsBytes(const QByteArray& bytes) { SetValue(QVariant(bytes)); }

    // The value before the current edit (null for a record being inserted); outside an
    // edit the current value.
    QVariant OldValue() const;
    // Assigned during the current edit or insert (any assignment counts).
    bool Changed() const;
    // A Blob, Memo or FmtMemo field assigned during the current edit or insert.
    bool BlobModified() const { return IsBlob() && Changed(); }
    // The data set can modify and the field is not read-only.
    bool CanModify() const;

private:
    DataSet* dataSet_;
    int index_;
    QString name_;
    FieldType type_;
    int size_;
    bool visible_ = true;
    bool required_ = false;
    bool readOnly_ = false;
    QString displayLabel_;
    int displayWidth_ = 0;
};

} // namespace ds
