#pragma once
#include <QString>

#include <QByteArray>

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <vector>

// How one pass divides the free space F: N = F / 128,000,000 chunk units,
// R what is left. Chunk files 1 .. N-1 hold 128,008,008 bytes each; file N
// takes R and then grows until the volume is full, so what the lookup of F
// missed (or over-counted) never decides how much is overwritten.
struct FillPlan
{
    static constexpr int64_t kChunkUnit = 128'000'000;
    static constexpr int64_t kBlock = 4'000;
    static constexpr int64_t kBlocksPerChunk = 32'001;
    // One block, the 8-byte mark (a random byte and seven zeros), then the blocks.
    static constexpr int64_t kChunkFileSize = kBlock + 8 + kBlocksPerChunk * kBlock;

    int64_t freeSpace = 0;
    int64_t chunkCount = 0;  // N
    int64_t remainder = 0;   // R
    float step = 0;          // S: the bar's share of one chunk file

    static FillPlan forFreeSpace(int64_t freeSpace);
    // The chunk file's size rounded up to the file system's allocation unit.
    static int64_t chunkFileSizeFor(int64_t unit);
    // The bar after `written` bytes of a pass: their share of the free
    // space, held at 99 until the pass has ended.
    float progressAfter(int64_t written) const;
};

// The outcome of a fill, with the reason a user is shown when it failed.
struct FillResult
{
    enum class Outcome { Success, Failed, Cancelled };
    Outcome outcome = Outcome::Success;
    QString reason;
    int64_t written = 0;  // over all passes
    // Free bytes the last pass could not take even after its files were
    // closed and it filled again: old data there may remain.
    int64_t unreached = 0;
};

// Overwrites the free space of one mounted volume: once per pass it writes
// fill files into ".DWHS" at the volume's root until the volume is full,
// makes sure they reached the device, deletes them and syncs the file
// system. Blocking; runs on a worker. cancel() may come from any thread.
//
// The folder is made by the pass itself and used only through its
// descriptor; what is removed afterwards is what the pass made, told by
// inode, never whatever a name leads to. A folder found at that name is used
// or removed only when it carries the mark root alone can set (a killed
// run's); anything else there, or our folder moved away, fails the run.
//
// The volume is named by its device node and mount point; every pass opens
// the mount point afresh and checks that the device is still what is mounted
// there, so a volume swapped or unmounted under the run is never written.
class FreeSpaceFill
{
public:
    struct Callbacks
    {
        // The bar value v of pass p (of P), as the bytes go: each time its
        // whole percent changes, and before each chunk file.
        std::function<void(float value, int pass, int passes)> progress;
        // A pass was written to its end (not one cancelled or failed); its
        // folder is gone by then.
        std::function<void(int pass, int passes)> passEnded;
    };

    static const QString kFolderName;  // ".DWHS"
    static const QString kReadOnlyText;
    static const QString kCancelledText;
    static const QString kPermissionText;
    // The fill folder is a mount point or lies on another volume (%1: its path).
    static const QString kForeignFolderText;
    // Something the fill did not make stands at its folder's name (%1: its path).
    static const QString kPlantedFolderText;
    // The fill folder was moved away while the pass ran (%1: its path).
    static const QString kMovedFolderText;
    // The extended attribute that marks a fill folder as made by this program;
    // users cannot set it, so a folder carrying it holds only root's files.
    static const char* const kMarkName;

    FreeSpaceFill(QString deviceNode, QString mountPoint, int passes);

    // A volume the system runs from keeps what its file system holds back
    // for root, so system services can still write while it is filled.
    void setSystemVolume(bool system) { m_systemVolume = system; }

    void cancel() { m_cancel.store(true); }
    bool isCancelled() const { return m_cancel.load(); }

    FillResult run(const Callbacks& callbacks);

    // The fill folder's path, for removal at quit.
    QString folderPath() const;

    // Removes what a pass of this fill made and left (a quit while it ran):
    // its files by inode and its folder once empty, only while `deviceNode`
    // is still mounted at the mount point and the folder is where it was
    // made. Nothing else is touched. True when nothing made is left.
    bool removeLeftovers();

    // What a pass made: its folder and the files in it, by inode.
    struct Made
    {
        uint64_t device = 0;
        uint64_t folder = 0;
        std::vector<std::pair<QByteArray, uint64_t>> files;
    };

private:
    FillResult runPass(int pass, const Callbacks& callbacks, int64_t* written);

    QString m_deviceNode;
    QString m_mountPoint;
    int m_passes;
    bool m_systemVolume = false;
    std::atomic<bool> m_cancel{false};
    std::mutex m_madeMutex;  // the worker records, the quit path may remove
    std::optional<Made> m_made;
};
