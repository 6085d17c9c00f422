#pragma once

#include "platform/FieldDef.h"

#include <QString>
#include <memory>
#include <vector>

class RowStore;
struct FilterNode;

// A filter text compiled against the fields of a record set: a small tree with field indexes
// resolved and literals converted to the field's type.
class RowFilter {
public:
    explicit RowFilter(std::unique_ptr<FilterNode> root);
    ~RowFilter();

    // Appends to `out` the rows of `in` that pass; `in` must be in ascending row order.
    void Select(const RowStore& store, const std::vector<int>& in, std::vector<int>& out) const;

private:
    std::unique_ptr<FilterNode> m_root;
};

// The filter grammar of the data set:
//   expr := term { OR term }      term := factor { AND factor }
//   factor := NOT factor | '(' expr ')' | field op value | field [NOT] LIKE value
//           | field IS [NOT] NULL
//   op := = <> != < > <= >=       value := number | 'text' ('' for a quote) | #date#
// Keywords and field names in any case; like takes % or * as wildcards and ignores case,
// and so do the text comparisons. A null cell passes no comparison.
class FilterParser {
public:
    // Throws EDatabaseError naming the position (1-based) of the fault. Empty or blank text
    // gives no filter (null).
    static std::unique_ptr<RowFilter> Compile(const QString& text, const std::vector<FieldDef>& fields);
    // Checks only the grammar, for a filter given before there are fields to resolve.
    static void CheckSyntax(const QString& text);
};
