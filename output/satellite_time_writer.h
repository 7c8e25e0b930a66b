#pragma once

#include "render_locale.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace qav1 {

// SatelliteTimeText of whole seconds as 8-bit text in the file's code page, made fast for
// the export's one time field per record. The locale's time pattern is resolved once into
// pieces whose texts QLocale itself renders for every hour, minute and second; the date
// text is rendered by QLocale once per day and kept while the records stay on that day.
// The bytes equal SatelliteTimeText(seconds, locale).toLocal8Bit() for every pattern:
// a pattern the pieces cannot express exactly is rendered by QLocale every time.
// Copies share the resolved pieces, which never change, so a copy costs no resolving;
// each copy keeps its own date.
class SatelliteTimeWriter {
public:
    explicit SatelliteTimeWriter(const RenderLocale& locale);

    // The text of a flight computer clock reading; valid until the next call.
    std::string_view Text(std::int32_t seconds);

    // True when the pattern was resolved into pieces (the fast path is taken).
    bool Resolved() const { return resolved_; }

private:
    // One piece of the time pattern: a fixed text, or a field whose text depends on the
    // hour, the minute or the second alone.
    struct Piece {
        enum class Depends : std::uint8_t { Nothing, Hour, Minute, Second };
        Depends depends = Depends::Nothing;
        std::vector<std::string> texts;  // by hour (24), minute or second (60); one when fixed
    };

    // Resolves the pattern into pieces_; false when the pieces cannot express it.
    bool Resolve();
    std::string_view FastText(std::int32_t seconds);
    std::string_view SlowText(std::int32_t seconds);

    RenderLocale locale_;
    bool resolved_ = false;
    std::shared_ptr<const std::vector<Piece>> pieces_;
    std::int64_t cachedDay_ = 0;
    bool dayCached_ = false;
    std::string dateText_;
    std::string text_;
};

}  // namespace qav1
