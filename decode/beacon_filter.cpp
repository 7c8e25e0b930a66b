/*
 * Recognizes beacon frames in the frame buffer: AddressBuffer turns a seven-slot address field
 * into text, and Accepts compares two such fields after checking ending, length and type byte.
 */
#include "beacon_filter.h"

#include <array>
#include <string_view>

namespace qav1 {
namespace {

constexpr std::uint8_t kExcludedType = 9;
constexpr int kFirstAddressSlot = 2;
constexpr int kSecondAddressSlot = 9;
constexpr std::string_view kSatellite = "QAV-1";
constexpr std::string_view kDestination = "CQ";

// Room for six characters, "-" and a two-digit SSID.
class AddressBuffer {
public:
    AddressBuffer(const FrameBuffer& buffer, int firstSlot)
    {
        std::array<char, 6> characters{};
        // Each character byte holds its character shifted left by one, hence >> 1; the six are
        // space-padded, and spaces are trimmed at both ends.
        for (int k = 0; k < 6; ++k) characters[static_cast<std::size_t>(k)] = static_cast<char>(buffer.At(firstSlot + k) >> 1);
        std::size_t begin = 0;
        std::size_t end = characters.size();
        while (begin < end && characters[begin] == ' ') ++begin;
        while (end > begin && characters[end - 1] == ' ') --end;
        for (std::size_t k = begin; k < end; ++k) Push(characters[k]);

        // The SSID is bits 1 to 4 of the seventh byte, 0 to 15; 0 adds nothing, so "CQ" stays
        // "CQ", while "QAV" with 1 reads "QAV-1".
        const int ssid = (buffer.At(firstSlot + 6) & 0x1E) / 2;
        if (ssid > 0) {
            Push('-');
            if (ssid >= 10) Push('1');
            Push(static_cast<char>('0' + ssid % 10));
        }
    }

    std::string_view Text() const { return {text_.data(), length_}; }

private:
    void Push(char character) { text_[length_++] = character; }

    std::array<char, 9> text_{};
    std::size_t length_ = 0;
};

}  // namespace

std::string BeaconFilter::AddressText(int firstSlot) const
{
    // Both the first and last of the seven slots must be in the buffer, else the text is empty;
    // the sum is widened so adding 6 does not wrap in int.
    if (!FrameBuffer::Holds(firstSlot) || !FrameBuffer::Holds(static_cast<long long>(firstSlot) + 6)) return {};
    return std::string(AddressBuffer(buffer_, firstSlot).Text());
}

bool BeaconFilter::Accepts(std::int64_t byteCount, bool closed) const
{
    // The cheap tests first: most rejected frames differ in length.
    if (!closed || byteCount != BeaconFilter::kBeaconByteCount || buffer_.At(1) == kExcludedType) return false;
    return AddressBuffer(buffer_, kFirstAddressSlot).Text() == kSatellite
           && AddressBuffer(buffer_, kSecondAddressSlot).Text() == kDestination;
}

}  // namespace qav1
