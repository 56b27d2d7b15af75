#pragma once
// Files the user keeps are written whole or not at all. The bytes go to a
// temporary file in the target's folder, are flushed and fsync'ed, and the
// temporary is renamed over the target. On any failure the temporary is
// removed, the old file stays and InOutError is thrown; callers change their
// own state only after the call returns.
//
// Where the file system allows it the temporary has no name while it is
// written (O_TMPFILE), so a save killed mid-write leaves nothing behind; it
// gets a name only for the instant before the rename. Elsewhere the named
// temporary is written directly. A temporary's name is hidden and carries
// this program's mark (".<name>.brisavant-save-" and 12 random letters or
// digits); a save removes the temporaries of its target that interrupted
// saves left, and nothing else: only names of that form, of this user,
// unchanged for an hour and held by no running save.
//
// An existing target the user may not write is not replaced (the save fails
// as for a folder the user may not write), though the rename alone would
// need only the folder's permission. AtomicSaveMayReplace tells beforehand.
//
// A target that is a symbolic link is not replaced: the link is followed
// (also through further links) and the file it names is replaced.
#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace bsv {

void AtomicSave(const std::string &path, std::string_view bytes);
// False when the file a save of path would replace (AtomicSaveTarget) is
// there and the user may not write it, the rule above: the save would fail,
// and the file must be left where it is.
bool AtomicSaveMayReplace(const std::string &path);
// Encodes the UTF-8 text with EncodeFileText first.
void AtomicSaveText(const std::string &path, std::string_view utf8Text);

// The same save for bytes that come in pieces (a download). They go into a
// temporary of the same kind (unnamed where the system allows, so that a
// writer killed midway leaves nothing), which FinishWriting flushes and names
// so that the bytes can be looked at, and Commit renames over the target.
// The target is untouched until then; Cancel, or the end of an uncommitted
// AtomicSaveFile, removes the temporary. Each call throws InOutError on
// failure.
class AtomicSaveFile {
public:
    explicit AtomicSaveFile(const std::string &path);
    ~AtomicSaveFile();
    AtomicSaveFile(const AtomicSaveFile &) = delete;
    AtomicSaveFile &operator=(const AtomicSaveFile &) = delete;
    void Write(std::string_view bytes);
    // Ends the writing; returns the temporary's name.
    const std::string &FinishWriting();
    void Commit();
    void Cancel();

private:
    struct Impl;
    std::unique_ptr<Impl> m;
};

// Keeps bytes aside beside path in a new file that replaces nothing: the
// first of "<path>.bad", "<path>.bad2", "<path>.bad3", ... that no file,
// folder or link holds, created by this call, written, flushed and fsync'ed.
// Returns its name. An earlier copy is never written over, so every damaged
// file or record a run sets aside stays for the user; and one that already
// holds exactly these bytes (a plain file under one of those names) keeps
// them: its name is returned and nothing is made, so a file left as it was
// is not copied again at every start. Throws InOutError when the copy
// cannot be made (a half-written one is removed).
std::string SaveAside(const std::string &path, std::string_view bytes);
// Moves the file at path itself aside, under the first of the same names
// that nothing holds; an earlier copy is never replaced. Returns the name.
// Throws InOutError when the file cannot be moved.
std::string MoveAside(const std::string &path);

// The file a save of path replaces: path with its symbolic links followed.
// Throws InOutError for a loop of links.
std::string AtomicSaveTarget(const std::string &path);

// Removes, in the folder of target, what interrupted saves of target left,
// and only that: a file goes when isTemporaryName accepts its name, it is a
// plain file of this user with no other name, it has not changed for an hour
// and no running save holds it locked. AtomicSave calls it with the form of
// its own temporaries; a file written by other code that saves the same way
// is cleaned with the form of that code's temporaries.
void RemoveStaleTemporaries(const std::string &target,
                            const std::function<bool(std::string_view name)> &isTemporaryName);

// Test seams: where a save is (after each written piece, and once the
// temporary has its name, before the rename) and whether an unnamed
// temporary may be used. Production code leaves both alone.
enum class AtomicSaveStage { Writing, Named };
using AtomicSaveProbe = void (*)(AtomicSaveStage stage);
void SetAtomicSaveProbe(AtomicSaveProbe probe);
void SetAtomicSaveUnnamedAllowed(bool allowed);

} // namespace bsv
