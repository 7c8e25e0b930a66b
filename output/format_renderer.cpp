/*
 * Connects format renderers to the ordered batch writer. MakeFormatWriter gives each rendering
 * thread a FormatBatchRenderer that holds its own Copy of the renderer, so no renderer state is
 * shared between threads, and it writes the header before returning. SeparatedFields splits a line
 * at every separator.
 */
#include "format_renderer.h"

#include <span>

namespace qav1 {

namespace {

// One per rendering thread, with a copy of the format's renderer.
class FormatBatchRenderer final : public BatchRenderer {
public:
    explicit FormatBatchRenderer(std::unique_ptr<FormatRenderer> renderer) : renderer_(std::move(renderer)) {}

    void Render(std::span<const TelemetryRecord> records, LineBlock& out) override
    {
        for (const TelemetryRecord& record : records) renderer_->Append(out, record);
    }

private:
    std::unique_ptr<FormatRenderer> renderer_;
};

}  // namespace

bool FormatRenderer::AppendEntriesOnly(std::string&, std::string_view, const std::vector<int>&) const { return false; }

std::vector<std::string_view> SeparatedFields(std::string_view line, char separator)
{
    std::vector<std::string_view> fields;
    std::size_t start = 0;
    // For example, "a,b," gives "a", "b" and an empty last field; a line without the separator
    // gives a single field, the whole line, and an empty line gives one empty field.
    for (std::size_t at = line.find(separator); at != std::string_view::npos; at = line.find(separator, start)) {
        fields.push_back(line.substr(start, at - start));
        start = at + 1;
    }
    fields.push_back(line.substr(start));
    return fields;
}

std::unique_ptr<OrderedBatchWriter> MakeFormatWriter(QIODevice& device, const FormatRenderer& renderer,
                                                     int renderThreads)
{
    // A count of zero or a negative count both fall back to the writer's default number of
    // threads.
    if (renderThreads <= 0) renderThreads = OrderedBatchWriter::DefaultThreads();
    std::vector<std::unique_ptr<BatchRenderer>> renderers;
    for (int i = 0; i < renderThreads; ++i) renderers.push_back(std::make_unique<FormatBatchRenderer>(renderer.Copy()));
    auto writer = std::make_unique<OrderedBatchWriter>(device, std::move(renderers), kExportRecordsPerBatch);
    const std::string header = renderer.Header();
    if (!header.empty()) writer->WriteNow(header);
    return writer;
}

}  // namespace qav1
