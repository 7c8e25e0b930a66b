#pragma once

#include "export_formats.h"
#include "record_model.h"
#include "record_source.h"
#include "render_locale.h"
#include "safe_save.h"

#include <QIODevice>

#include <cstdint>
#include <string>
#include <vector>

namespace qav1 {

// Some records of a source and, optionally, only some of their entries.
struct SpanSelection {
    std::vector<std::uint32_t> records;  // record numbers, in the order they are written
    std::vector<int> entries;            // value entries to keep, in entry order; empty: all
};

// Writes the selected records to device in the format's rendering, byte for byte the
// lines of the whole export that hold them (in its standard form: CSV without the
// reception time's column, JSON Lines without limits), header included. With only some
// entries, a CSV line keeps the time and those entries' fields and a JSON line the
// reception time, the satellite time and those entries' members, in the export's order;
// a format that cannot be cut so is written whole. False when a write
// fails; device.errorString() then says why.
bool WriteSpan(QIODevice& device, const RecordSource& records, const SpanSelection& selection, ExportFormat format,
               const RenderLocale& locale);

// Writes the span to the path the user chose, through SaveFile: whole or not at all.
SaveOutcome SaveSpan(const std::string& path, const RecordSource& records, const SpanSelection& selection,
                     ExportFormat format, const RenderLocale& locale);

}  // namespace qav1
