#pragma once

#include <QString>

// Column description of a record set, as the reply row format declares it.
enum class FieldType { Integer, BigInt, Decimal, Float, String, Date, DateTime, Boolean };

struct FieldDef {
    QString Name;
    FieldType DataType = FieldType::String;
    int NumericScale = 0;  // decimal places of a Decimal field
    bool Hidden = false;   // the reply marked the column hidden

    // Decimal fields are the fixed-point (BCD) fields of the data set.
    bool IsBCD() const { return DataType == FieldType::Decimal; }
    bool IsNumeric() const
    {
        return DataType == FieldType::Integer || DataType == FieldType::BigInt
            || DataType == FieldType::Decimal || DataType == FieldType::Float;
    }
    bool IsDateTime() const { return DataType == FieldType::Date || DataType == FieldType::DateTime; }
};
