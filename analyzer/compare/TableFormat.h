#pragma once

// The comparison's table in the formats scripts and documents take: tab-separated values,
// comma-separated values (RFC 4180), JSON and a Markdown table. Every format starts with the
// names of the columns (JSON: the keys of each object), in this order: file, cpu, device,
// mode, sources, sample_rate, samples_read, samples_removed, mean, standard_deviation, net.

#include <iosfwd>
#include <optional>
#include <span>
#include <string_view>

#include "compare/CompareRow.h"

namespace loadscope::compare {

enum class TableFormat { Tsv, Csv, Json, Markdown };

// "tsv", "csv", "json" or "markdown"; nothing for any other text.
std::optional<TableFormat> parseTableFormat(std::string_view name);

void writeTable(std::ostream& out, TableFormat format, std::span<const CompareRow> rows);

}  // namespace loadscope::compare
