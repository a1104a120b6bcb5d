#pragma once

#include <map>
#include <set>
#include <string>
#include <vector>

// Marks the autosaves a running instance writes as its own, so that another instance started
// with the same home can tell them from those of a run that ended abnormally; the print jobs'
// folder, which every instance writes too, is marked the same way. Each owner holds
// an advisory lock on a lock file of its own in the autosave folder for as long as it lives,
// and appends to that file the name of every autosave it writes. The kernel drops the lock when
// the process ends in any way, so the files of a crashed run become recoverable by themselves;
// files that no lock file names (written by earlier versions) are recoverable as before.
class AutosaveOwner {
public:
    // Creates a fresh lock file in `folder` and locks it; isHeld() tells whether that worked.
    explicit AutosaveOwner(const std::string& folder);
    // Releases the lock; the lock file stays (removed at a normal exit by the caller).
    ~AutosaveOwner();
    AutosaveOwner(const AutosaveOwner&) = delete;
    AutosaveOwner& operator=(const AutosaveOwner&) = delete;

    bool isHeld() const { return m_fd >= 0; }
    // The full path of the lock file, empty when none could be made.
    const std::string& lockPath() const { return m_lockPath; }
    // Records `fileName` (a name inside the folder) as this owner's, once; false when it could
    // not be.
    bool claim(const std::string& fileName);

    // This owner's files are kept past the end of the run for recovery at the next start, and
    // `why` the run kept them (a word without a line break: "system" when the desktop ended the
    // run, "quit" when a quit request came while a question waited). The lock file then stays
    // past a normal exit too, telling the next start how the run that left the files ended.
    bool keepAtExit(const std::string& why);
    // For each file of `folder` that an ended run kept at its end (keepAtExit), why it did; files
    // of runs that ended abnormally are not in it.
    static std::map<std::string, std::string> keptAtExit(const std::string& folder);
    // Removes the lock files of ended runs that name no file left in `folder`: nothing of theirs
    // waits for recovery any more. A file claimed by several is the latest claimant's alone (a
    // later run took a recovered design's copy as its own).
    static void removeSpentLockFiles(const std::string& folder);
    // How the run of `folder` that ended last ended: "normal" (in order, keeping nothing; see
    // noteCleanEnd), the reason it kept its files ("system", "quit"), "unexpected" (it left an
    // owner file that says nothing of its end), or empty when nothing tells.
    static std::string lastEnd(const std::string& folder);
    // Notes that this run ends in order and keeps nothing for recovery.
    static void noteCleanEnd(const std::string& folder);
    // Whether this process's owner of `folder` keeps its files at exit (keepAtExit).
    static bool keptByProcess(const std::string& folder);

    // The owner of this process for `folder`, made at the first call that can make one, and again
    // when its lock file went (its lock file is removed at a normal exit); null while none can be
    // made (no folder yet).
    static AutosaveOwner* forProcess(const std::string& folder);
    // Gives up this process's owner of `folder` as a normal exit does: the lock goes with its
    // file, and the files it claimed count as left by an ended run.
    static void release(const std::string& folder);
    // True for the name of an owner's lock file.
    static bool isLockFileName(const std::string& name);
    // The names in `folder` that a live owner holds: the files it claimed and its lock file.
    static std::set<std::string> liveNames(const std::string& folder);
    // Whether an owner of `folder` other than this process's own is alive: another running
    // instance on the same home.
    static bool otherOwnerAlive(const std::string& folder);
    // The autosave files in `folder` that can be recovered: every file but lock files, writers'
    // temporaries and those a live owner holds.
    static std::vector<std::string> recoverable(const std::string& folder);
    // Removes everything in `folder` but what a live owner holds and the temporaries a live
    // writer holds open (the folder itself stays); false when an entry could not be removed.
    static bool discardRecoverable(const std::string& folder);

private:
    std::string m_lockPath;
    int m_fd = -1;
    std::set<std::string> m_claimed;  // names already in the lock file
    bool m_kept = false;              // keepAtExit was noted
};
