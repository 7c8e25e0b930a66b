#pragma once

// The one way the program writes a file: the export, the report and the chart picture all
// go through SaveFile. It never follows a link at a name the program made up, never replaces
// a file that is not its own earlier output, replaces a file only whole (a failed or
// abandoned write leaves the old file as it was) and reports failures in the operating
// system's own words.

#include <QIODevice>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace qav1 {

struct SaveRequest {
    std::string path;  // the bytes the operating system is given, unchanged

    // The program derived the name from the capture's: only an absent name, an empty
    // regular file or a regular file that begins with one of ownFirstLines is written. A
    // name the user gave (--output, the picture dialog) may be anything: a link is
    // followed, a device or a pipe is written in place.
    bool derivedName = false;
    // Line ends included; none: no existing file counts as ours. An output whose first
    // line has changed lists the earlier ones too.
    std::vector<std::string> ownFirstLines;
    // A name the user gave that still replaces only what derivedName would: an absent
    // name, an empty regular file or one that begins with one of ownFirstLines. Links are
    // followed and devices and pipes written in place as for any name the user gave.
    bool replaceOnlyOwn = false;

    std::string what = "file";  // "export", "report": names the file in refusals
    std::string capturePath;    // never replaced, whatever the name
    std::string captureWhat = "capture";  // names it in the refusal
    // A run that stopped early writes only where no file with content stands yet.
    bool keepExistingFile = false;
    // The file grows in place as the content comes (a followed export, read by others
    // while it is written) instead of appearing whole: the same names are refused, but the
    // file is written where it stands, and what was written stays written. A regular file
    // grown in place is locked while it is open (flock): a second writer is refused.
    bool growInPlace = false;
    // What growing in place does with a regular file that stands at the name: empties it
    // (an export written afresh), refuses it unless it is empty (a file the program
    // creates, such as a recording), or grows it at its end, when it is empty or begins
    // with one of ownFirstLines and is not write-protected (a recording continued). A
    // name that was free must still be free when the file is made in the last two.
    enum class Existing { Emptied, Refused, Appended };
    Existing existing = Existing::Emptied;
};

// How writing the content ended. Failed takes its reason from `whyNot`, or from the
// device when whyNot is left empty.
enum class WriteEnd { Finished, Failed, Abandoned };
using ContentWriter = std::function<WriteEnd(QIODevice& device, std::string& whyNot)>;

struct SaveOutcome {
    enum class Kind { Saved, Refused, Failed, Abandoned };
    Kind kind = Kind::Failed;
    std::string reason;  // plain words; empty when saved
    std::string note{};  // saved, but something the user should hear of (an owner not kept)

    bool Saved() const { return kind == Kind::Saved; }
};

// A file being saved, for content that is written piece by piece over a while (the export
// streamed as records are decoded): Open checks the name and opens where the content goes,
// Commit puts the whole new file at the name. Dropped without Commit, nothing changes at
// the name.
class PendingSave {
public:
    // Nullptr, with the refusal or failure in `notOpened`, when the name may not or cannot
    // be written.
    static std::unique_ptr<PendingSave> Open(const SaveRequest& request, SaveOutcome& notOpened);
    ~PendingSave();
    PendingSave(const PendingSave&) = delete;
    PendingSave& operator=(const PendingSave&) = delete;

    QIODevice& Device();

    // The bytes given to the file so far, a write that failed part way included.
    std::uint64_t BytesWritten() const;

    // Makes the content durable and puts it at the name, where it replaces only the file
    // that was checked when the save was opened, and nothing if nothing stood there then:
    // a file that appeared or changed at the name meanwhile is left, and the save refused.
    // With keepExistingFile (a run that stopped early) a file with content that stands at
    // the name by now is kept instead.
    SaveOutcome Commit(bool keepExistingFile = false);

    // Drops the content: the name keeps what it held (a file grown in place keeps what
    // was written to it; one that this save made and nothing was written to is removed).
    void Discard();

private:
    struct Parts;
    explicit PendingSave(std::unique_ptr<Parts> parts);
    SaveOutcome PutInPlace();
    bool StillTheReplacedFile(const std::string& name) const;
    std::unique_ptr<Parts> parts_;
};

// Opens a file of the program's own that outlives the command (the queue of points not yet
// sent) where it stands, to be read and written with its content kept: created when
// absent; at any name, whether derived or given, refused unless a regular file stands
// there that is empty or begins with one of ownFirstLines; never through a link. The
// descriptor (read-write, closed on exec) or -1, with the refusal or failure in notOpened.
int OpenOwnFileInPlace(const SaveRequest& request, SaveOutcome& notOpened);

// Writes the content that `write` produces to request.path under the rules above.
SaveOutcome SaveFile(const SaveRequest& request, const ContentWriter& write);

}  // namespace qav1
