#pragma once

// The temporary files that saves have open, kept where a signal handler can reach them: a
// signal that ends the process removes them first, so that nothing is left beside a file
// that was being written. Everything here may be called from a signal handler.

namespace qav1::temporary_files {

// A temporary file's place in the list; -1 when the list is full (the file is then not
// removed by a signal, only by its save).
using Slot = int;

// Notes the temporary `name` in the folder open as folderFd, before the file is created.
Slot Note(int folderFd, const char* name) noexcept;

// The save puts its temporary at the target's name: a signal now must wait, since the
// temporary's name may for a moment stand for the earlier file being replaced.
void BeginPlacing(Slot slot) noexcept;

// The temporary is gone (put in place or removed): it leaves the list. A signal that came
// while it was being placed is raised again now.
void Forget(Slot slot) noexcept;

// For the handler of a signal that ends the process: removes every temporary in the list
// and returns true; or, while one is being put in place, removes nothing, keeps the signal
// to be raised again when the placing is done, and returns false.
bool RemoveAllForSignal(int signal) noexcept;

}  // namespace qav1::temporary_files
