/*
 * Builds a list of per-parameter limits (decimal scale, text length) from column metadata, then
 * checks one row's bound values against them before the row is sent. addColumn must be called in
 * parameter order, because check pairs the i-th column with the i-th parameter. checksNothing lets
 * a caller skip checking when no column got a limit. A value that breaks a limit yields a
 * formatted catalogue message naming the column.
 */
#include "dbaccess/ValueFitCheck.h"

#include "foundation/StringResource.h"
#include "foundation/TextUtils.h"
#include "platform/db/DbParamList.h"
#include "platform/db/FieldType.h"
#include "records/FieldMetadata.h"

namespace {

// Catalogue text numbers for formatStringResource: the fraction message takes name, value and
// scale, and the text message takes name, character count and length.
constexpr int kFractionTooLong = 5010;
constexpr int kTextTooLong = 5011;

bool isExactDecimal(int fieldType, const QString& typeName)
{
    return fieldType == ftBCD || fieldType == ftFMTBcd || typeName.compare(QLatin1String("DECIMAL"), Qt::CaseInsensitive) == 0
           || typeName.compare(QLatin1String("NUMERIC"), Qt::CaseInsensitive) == 0;
}

bool isBoundedText(int fieldType)
{
    return fieldType == ftString || fieldType == ftWideString || fieldType == ftFixedChar
           || fieldType == ftFixedWideChar;
}

} // namespace

void TValueFitCheck::addColumn(const QString& name, const TFieldMetadata* field, int fieldType, bool checkLength)
{
    TColumn column;
    column.name = name;
    // A column is pushed even when it gets no limit, so positions stay aligned with parameters. A
    // scale of 0 is a real limit that rejects any nonzero fraction.
    if (field && isExactDecimal(fieldType, field->getTypeName()) && field->getScale() >= 0)
        column.scale = field->getScale();
    if (field && checkLength && isBoundedText(fieldType) && field->getLength() > 0)
        column.length = field->getLength();
    m_columns.push_back(column);
}

bool TValueFitCheck::checksNothing() const
{
    for (const TColumn& c : m_columns)
        if (c.scale >= 0 || c.length >= 0)
            return false;
    return true;
}

int TValueFitCheck::fractionDigits(const QString& text)
{
    const QString t = text.trimmed();
    qsizetype e = t.indexOf(u'e', 0, Qt::CaseInsensitive);
    const QString mantissa = e < 0 ? t : t.left(e);
    int exponent = 0;
    if (e >= 0) {
        bool ok = false;
        exponent = t.mid(e + 1).toInt(&ok);
        if (!ok)
            return -1;
    }
    qsizetype start = 0;
    if (start < mantissa.size() && (mantissa[start] == u'-' || mantissa[start] == u'+'))
        ++start;
    const qsizetype point = mantissa.indexOf(u'.');
    bool digits = false;
    for (qsizetype i = start; i < mantissa.size(); ++i) {
        if (i == point)
            continue;
        // Only ASCII digits pass, because isDigit alone would also accept the digits of other
        // scripts.
        if (!mantissa[i].isDigit() || mantissa[i].unicode() > 127)
            return -1;
        digits = true;
    }
    if (!digits)
        return -1;
    int fraction = 0;
    if (point >= 0) {
        qsizetype last = mantissa.size() - 1;
        while (last > point && mantissa[last] == u'0')
            --last;
        fraction = int(last - point);
    } else {
        // Trailing zeros of an integer part absorb a positive exponent's places first.
        qsizetype last = mantissa.size() - 1;
        // For "1200e2" this strips two zeros, giving fraction -2 and a result of max(0, -2 - 2) =
        // 0. For "1e-5" nothing is stripped, and 0 - (-5) gives 5.
        while (last > start && mantissa[last] == u'0') {
            --last;
            --fraction;
        }
    }
    return std::max(0, fraction - exponent);
}

QString TValueFitCheck::check(const DbParamList& params, int row) const
{
    // Columns beyond the parameter count, and parameters beyond the columns, are not checked.
    const int n = std::min(int(m_columns.size()), params.count());
    for (int i = 0; i < n; ++i) {
        const TColumn& c = m_columns[size_t(i)];
        if (c.scale < 0 && c.length < 0)
            continue;
        const DbValue& value = params.at(i).valueAt(row);
        if (c.scale >= 0 && (value.kind() == DbValue::Kind::Decimal || value.kind() == DbValue::Kind::String)) {
            const QString text = value.toString();
            // A text that is not a number gives -1, which never exceeds a scale, so it passes this
            // test.
            if (fractionDigits(text) > c.scale)
                return formatStringResource(kFractionTooLong, {c.name, text, QString::number(c.scale)});
        }
        if (c.length >= 0 && value.kind() == DbValue::Kind::String) {
            const QString text = value.toString();
            // The cheap size test runs first, so characterCount is computed only for texts whose
            // QString size already exceeds the length.
            if (text.size() > c.length && characterCount(text) > c.length)
                return formatStringResource(kTextTooLong, {c.name, QString::number(characterCount(text)), QString::number(c.length)});
        }
    }
    return {};
}
