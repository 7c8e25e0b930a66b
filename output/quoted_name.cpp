/*
 * Quotes a file name for display so a shell would read it back. A first pass decides whether
 * quoting is needed. Only a valid UTF-8 character that is a control character calls for it, so a
 * name whose only oddity is bytes that are not UTF-8 is returned unchanged. The second pass walks
 * the same characters. It switches between single-quoted runs of plain characters and $'...' runs
 * of escapes for control characters and bytes that are not UTF-8.
 */
#include "quoted_name.h"

#include <cstdint>

namespace qav1 {
namespace {

// The length of the UTF-8 character that starts at `at`, or 0 for a byte that starts none.
std::size_t CharacterLength(std::string_view text, std::size_t at)
{
    const auto byte = [&](std::size_t i) { return static_cast<std::uint8_t>(text[i]); };
    const std::uint8_t lead = byte(at);
    std::size_t length = 0;
    std::uint32_t low = 0;  // the smallest code point of that length: no overlong forms
    if (lead < 0x80) return 1;
    if (lead >= 0xC2 && lead <= 0xDF) length = 2, low = 0x80;
    else if (lead >= 0xE0 && lead <= 0xEF) length = 3, low = 0x800;
    else if (lead >= 0xF0 && lead <= 0xF4) length = 4, low = 0x10000;
    else return 0;
    // A sequence cut short by the end of the name counts as a byte that starts no character.
    if (at + length > text.size()) return 0;
    // For E2 82 AC the mask is 0x7F >> 3 = 0x0F, giving 0x2 then 0x20AC, which is at least 0x800
    // and so valid; E0 80 80 gives 0, below 0x800, and is refused as overlong.
    std::uint32_t code = lead & (0x7F >> length);
    for (std::size_t i = 1; i < length; ++i) {
        if ((byte(at + i) & 0xC0) != 0x80) return 0;
        code = (code << 6) | (byte(at + i) & 0x3F);
    }
    if (code < low || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return 0;
    return length;
}

// A character the terminal acts on instead of showing: C0, DEL, and C1 (U+0080..U+009F).
bool IsControl(std::string_view text, std::size_t at, std::size_t length)
{
    const auto lead = static_cast<std::uint8_t>(text[at]);
    if (length == 1) return lead < 0x20 || lead == 0x7F;
    // C1 characters U+0080..U+009F are encoded as C2 80..C2 9F.
    return length == 2 && lead == 0xC2 && static_cast<std::uint8_t>(text[at + 1]) < 0xA0;
}

void AppendEscape(std::string& out, std::uint8_t byte)
{
    switch (byte) {
    case '\a': out += "\\a"; return;
    case '\b': out += "\\b"; return;
    case '\t': out += "\\t"; return;
    case '\n': out += "\\n"; return;
    case '\v': out += "\\v"; return;
    case '\f': out += "\\f"; return;
    case '\r': out += "\\r"; return;
    default:
        out += '\\';
        // Three octal digits, e.g. 0x1B gives \033 and 0xFF gives \377.
        out += static_cast<char>('0' + (byte >> 6));
        out += static_cast<char>('0' + ((byte >> 3) & 7));
        out += static_cast<char>('0' + (byte & 7));
    }
}

}  // namespace

std::string QuotedName(std::string_view name)
{
    bool needsQuotes = false;
    for (std::size_t at = 0; at < name.size() && !needsQuotes;) {
        const std::size_t length = CharacterLength(name, at);
        needsQuotes = length != 0 && IsControl(name, at, length);
        // A byte that starts no character is stepped over alone and the scan goes on.
        at += length == 0 ? 1 : length;
    }
    if (!needsQuotes) return std::string(name);

    enum class Inside { Quotes, Escapes };
    std::string out = "'";
    Inside inside = Inside::Quotes;
    for (std::size_t at = 0; at < name.size();) {
        const std::size_t length = CharacterLength(name, at);
        if (length == 0 || IsControl(name, at, length)) {
            // The open quote is closed and a $' run opened: "a\nb" becomes 'a'$'\n''b'.
            if (inside == Inside::Quotes) out += "'$'";
            inside = Inside::Escapes;
            for (std::size_t i = 0; i < (length == 0 ? 1 : length); ++i) {
                AppendEscape(out, static_cast<std::uint8_t>(name[at + i]));
            }
            at += length == 0 ? 1 : length;
            continue;
        }
        if (inside == Inside::Escapes) out += "''";
        inside = Inside::Quotes;
        if (name[at] == '\'') {
            // A single quote cannot appear inside single quotes, so the run is closed, an escaped
            // quote added, and a new run opened.
            out += "'\\''";
        } else {
            out.append(name.substr(at, length));
        }
        at += length;
    }
    // Both kinds of run end with a single quote, so one closing quote serves either.
    out += '\'';
    return out;
}

}  // namespace qav1
