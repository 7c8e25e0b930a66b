#include "satellite_time_writer.h"

#include "renderings.h"

#include <QDate>
#include <QTime>
#include <array>

namespace qav1 {

namespace {

constexpr std::int64_t kSecondsPerDay = 86400;

std::int64_t FloorDiv(std::int64_t a, std::int64_t b)
{
    const std::int64_t q = a / b;
    return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
}

std::string LocalBytes(const QString& text)
{
    return text.toLocal8Bit().toStdString();
}

bool IsOneOf(QChar c, std::u16string_view letters)
{
    return letters.find(c.unicode()) != std::u16string_view::npos;
}

// The end of the quoted text that starts at format[start] (a quote), as QLocale reads it:
// "''" inside quotes is a quote, and a quote without its closing quote runs to the end.
qsizetype QuotedEnd(const QString& format, qsizetype start)
{
    qsizetype i = start + 1;
    if (i < format.size() && format.at(i) == u'\'') return i + 1;  // "''": one quote
    while (i < format.size()) {
        if (format.at(i) != u'\'') {
            ++i;
        } else if (i + 1 < format.size() && format.at(i + 1) == u'\'') {
            i += 2;
        } else {
            return i + 1;
        }
    }
    return i;
}

// Calls visit(piece) for the pattern split at places where QLocale's own reading of the
// whole pattern also ends one field or text: a quoted text, a run of one field letter,
// a run of AM/PM letters, a run of other characters. Each piece renders alone as it does
// within the pattern, except an "h" next to AM/PM elsewhere (see Resolve).
template <typename Visit>
void ForEachPiece(const QString& format, Visit visit)
{
    constexpr std::u16string_view kAmPm = u"aApP";
    constexpr std::u16string_view kSpecial = u"'hHmsztdMyaApP";
    for (qsizetype i = 0; i < format.size();) {
        const QChar c = format.at(i);
        qsizetype end = i + 1;
        if (c == u'\'') {
            end = QuotedEnd(format, i);
        } else if (IsOneOf(c, kAmPm)) {
            while (end < format.size() && IsOneOf(format.at(end), kAmPm)) ++end;
        } else if (IsOneOf(c, kSpecial)) {
            while (end < format.size() && format.at(end) == c) ++end;
        } else {
            while (end < format.size() && !IsOneOf(format.at(end), kSpecial)) ++end;
        }
        visit(format.mid(i, end - i));
        i = end;
    }
}

// True when the pattern holds one of letters outside quoted text.
bool HasUnquoted(const QString& format, std::u16string_view letters)
{
    bool found = false;
    ForEachPiece(format, [&](const QString& piece) {
        found = found || (piece.front() != u'\'' && IsOneOf(piece.front(), letters));
    });
    return found;
}

}  // namespace

SatelliteTimeWriter::SatelliteTimeWriter(const RenderLocale& locale) : locale_(locale)
{
    resolved_ = Resolve();
}

bool SatelliteTimeWriter::Resolve()
{
    const QString& date = locale_.shortDateFormat;
    const QString& time = locale_.longTimeFormat;
    // The date and the time are rendered apart: neither pattern may hold a field of the
    // other, nor a time zone.
    if (HasUnquoted(date, u"hHmsztaA") || HasUnquoted(time, u"dMyt")) return false;
    const bool twelveHour = HasUnquoted(time, u"aA");

    const QLocale& qlocale = locale_.locale;
    auto pieces = std::make_shared<std::vector<Piece>>();
    ForEachPiece(time, [&](const QString& source) {
        Piece piece;
        const QChar c = source.front();
        if (c == u'h' || c == u'H' || (c != u'\'' && IsOneOf(c, u"aApP"))) {
            piece.depends = Piece::Depends::Hour;
            // Next to AM/PM "h" counts the hours 12, 1, ..., 11; written as "H" of that hour.
            const bool hour12 = c == u'h' && twelveHour;
            const QString pattern = hour12 ? QString(source.size(), u'H') : source;
            for (int hour = 0; hour < 24; ++hour) {
                const int shown = hour12 ? (hour == 0 ? 12 : (hour > 12 ? hour - 12 : hour)) : hour;
                const QTime at = hour12 ? QTime(shown, 0) : QTime(hour, 0);
                piece.texts.push_back(LocalBytes(qlocale.toString(at, pattern)));
            }
        } else if (c == u'm' || c == u's') {
            piece.depends = c == u'm' ? Piece::Depends::Minute : Piece::Depends::Second;
            for (int n = 0; n < 60; ++n) {
                const QTime at = c == u'm' ? QTime(0, n) : QTime(0, 0, n);
                piece.texts.push_back(LocalBytes(qlocale.toString(at, source)));
            }
        } else {
            piece.texts.push_back(LocalBytes(qlocale.toString(QTime(0, 0), source)));
        }
        pieces->push_back(std::move(piece));
    });
    pieces_ = std::move(pieces);

    // A check of the whole against QLocale, once: every hour, with minutes and seconds of
    // one and two digits, and a midnight.
    for (std::int32_t hour = 0; hour < 24; ++hour) {
        for (const std::int32_t second : {hour * 3600 + (hour * 7 % 60) * 60 + (hour * 13 + 5) % 60, 0}) {
            const std::int32_t probe = 1292716800 + second;
            const std::string fast(FastText(probe));
            if (fast != SlowText(probe)) return false;
        }
    }
    return true;
}

std::string_view SatelliteTimeWriter::SlowText(std::int32_t seconds)
{
    text_ = LocalBytes(SatelliteTimeText(static_cast<double>(seconds), locale_));
    return text_;
}

std::string_view SatelliteTimeWriter::Text(std::int32_t seconds)
{
    return resolved_ ? FastText(seconds) : SlowText(seconds);
}

std::string_view SatelliteTimeWriter::FastText(std::int32_t seconds)
{
    const std::int64_t day = FloorDiv(seconds, kSecondsPerDay);
    const std::int64_t secondOfDay = seconds - day * kSecondsPerDay;
    if (!dayCached_ || day != cachedDay_) {
        dateText_ = LocalBytes(locale_.locale.toString(QDate(1970, 1, 1).addDays(day), locale_.shortDateFormat));
        cachedDay_ = day;
        dayCached_ = true;
    }
    text_ = dateText_;
    if (secondOfDay == 0) return text_;  // the date alone at midnight

    const auto hour = static_cast<std::size_t>(secondOfDay / 3600);
    const auto minute = static_cast<std::size_t>(secondOfDay / 60 % 60);
    const auto second = static_cast<std::size_t>(secondOfDay % 60);
    text_ += ' ';
    for (const Piece& piece : *pieces_) {
        switch (piece.depends) {
        case Piece::Depends::Nothing: text_ += piece.texts.front(); break;
        case Piece::Depends::Hour: text_ += piece.texts[hour]; break;
        case Piece::Depends::Minute: text_ += piece.texts[minute]; break;
        case Piece::Depends::Second: text_ += piece.texts[second]; break;
        }
    }
    return text_;
}

}  // namespace qav1
