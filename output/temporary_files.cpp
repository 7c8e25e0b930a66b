/*
 * Keeps a fixed table of temporary file names, each a folder descriptor and a name, that a signal
 * handler can remove. Note claims a free slot and marks it present once filled; BeginPlacing marks
 * it as being moved to its final name; Forget frees it. While any slot is placing,
 * RemoveAllForSignal removes nothing and stores the signal, which Forget raises again.
 */
#include "temporary_files.h"

#include <array>
#include <atomic>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace qav1::temporary_files {
namespace {

// More than the program ever has open at once: an export, a report and a picture.
constexpr int kSlots = 8;
constexpr std::size_t kNameBytes = 256;

enum State : int { kFree, kClaimed, kPresent, kPlacing };

struct Entry {
    std::atomic<int> state{kFree};
    int folderFd = -1;
    std::array<char, kNameBytes> name{};
};

std::array<Entry, kSlots> entries;
std::atomic<int> deferredSignal{0};

static_assert(std::atomic<int>::is_always_lock_free, "the list is read from signal handlers");

}  // namespace

Slot Note(int folderFd, const char* name) noexcept
{
    // A name that leaves no room for its terminator is not noted; -1, as for a full table, makes
    // BeginPlacing and Forget do nothing.
    if (std::strlen(name) >= kNameBytes) return -1;
    for (int slot = 0; slot < kSlots; ++slot) {
        int expected = kFree;
        // The compare-exchange lets only one caller claim a free slot.
        if (!entries[slot].state.compare_exchange_strong(expected, kClaimed)) continue;
        entries[slot].folderFd = folderFd;
        std::strcpy(entries[slot].name.data(), name);
        // Present is stored only after the name is copied, so a handler never unlinks a
        // half-written name.
        entries[slot].state.store(kPresent);
        return slot;
    }
    return -1;
}

void BeginPlacing(Slot slot) noexcept
{
    if (slot >= 0) entries[slot].state.store(kPlacing);
}

void Forget(Slot slot) noexcept
{
    if (slot < 0) return;
    entries[slot].state.store(kFree);
    // The exchange clears the stored signal, so it is raised once.
    if (const int signal = deferredSignal.exchange(0); signal != 0) std::raise(signal);
}

bool RemoveAllForSignal(int signal) noexcept
{
    for (const Entry& entry : entries) {
        if (entry.state.load() == kPlacing) {
            deferredSignal.store(signal);
            // False tells the caller that nothing was removed.
            return false;
        }
    }
    for (const Entry& entry : entries) {
        if (entry.state.load() == kPresent) ::unlinkat(entry.folderFd, entry.name.data(), 0);
    }
    return true;
}

}  // namespace qav1::temporary_files
