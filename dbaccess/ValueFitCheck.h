#pragma once
// Values the destination would store changed, found on the client before a
// row is sent: a decimal with more significant fraction digits than its
// column's scale (MySQL rounds it with only a note, even in strict mode) and
// a text longer than its column. Columns are set up once per table; a row
// costs one look at each checked column's value.

#include <QString>

#include <vector>

class DbParamList;
class TFieldMetadata;

class TValueFitCheck {
public:
    // The columns in parameter order; `fieldType` is the layer type of the
    // column's definition. Text lengths are checked only with checkLength
    // (without the length repair); a column without metadata is not checked.
    void clear() { m_columns.clear(); }
    void addColumn(const QString& name, const TFieldMetadata* field, int fieldType, bool checkLength);
    bool checksNothing() const;

    // Empty when every value of array row `row` fits, else the message for
    // the first one that would be stored changed.
    QString check(const DbParamList& params, int row = 0) const;

    // The significant digits after the point of a decimal text ("1.2300" has
    // 2, "1e-5" has 5); -1 when the text is not a decimal number.
    static int fractionDigits(const QString& text);

private:
    struct TColumn {
        QString name;
        int scale = -1;  // -1: not checked
        int length = -1; // characters; -1: not checked
    };
    std::vector<TColumn> m_columns;
};
