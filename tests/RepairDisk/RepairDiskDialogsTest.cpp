// What the Disk Manager's dialogs say and how they are laid out: the NTFS
// road of Format, the end dialog, the First Aid confirmation's title.
#include "Comm/FontCache.h"
#include "RepairDisk/FormatEndViewController.h"
#include "RepairDisk/FristAidViewController.h"
#include "RepairDisk/MakeSureFormatViewController.h"
#include "RepairDisk/ShowAidViewControllrt.h"
#include "ToolCon/TextImageButton.h"
#include "LabelInk.h"
#include "PanelKeys.h"

#include <QTableWidget>

#include <QLabel>
#include <QLineEdit>

#include <gtest/gtest.h>

namespace {

// An NTFS volume comes out as MS-DOS FAT32 under the name NEW, and the type label, the question,
// the hidden name field and the disabled type picker must all show this.
TEST(FormatDialog, TheNtfsRoadSaysWhatWillBeMadeAndOffersNoName)
{
    MakeSureFormatViewController vc;
    vc.setName("Backup", "NTFS");
    EXPECT_EQ(vc.typeLabel()->text(), "MS-DOS FAT32");
    EXPECT_TRUE(vc.nodeLabel()->text().contains("\"NEW\"")) << vc.nodeLabel()->text().toStdString();
    EXPECT_TRUE(vc.nodeLabel()->text().contains("FAT32"));
    // isVisibleTo(&vc) asks about visibility within the dialog, which is never shown, so the check
    // needs no window on screen.
    EXPECT_FALSE(vc.nameTextFiled()->isVisibleTo(&vc)) << "a name is offered that would not be used";
    EXPECT_FALSE(vc.typeSelectBut()->isEnabled());
    // Every other volume keeps its name field and its own type.
    vc.setName("Stick", "ExFAT");
    EXPECT_TRUE(vc.nameTextFiled()->isVisibleTo(&vc));
    EXPECT_EQ(vc.typeLabel()->text(), "ExFAT");
}

TEST(FormatDialog, TitlesAreAtTheDialogTitleSizeAndOkFollowsTheText)
{
    FormatEndViewController end;
    // A success with no reason text.
    end.setOutcome(true, QString());
    EXPECT_EQ(end.titleLabel()->font().pixelSize(), FontCache::kDialogTitleSize);
    // geometry().bottom() is inclusive, hence +1; the band between the reason text and OK must be
    // from 8 to 24 px.
    const int gap = end.closeButton()->y() - (end.reasonLabel()->geometry().bottom() + 1);
    EXPECT_LE(gap, 24) << "an empty band of " << gap << " px above OK";
    EXPECT_GE(gap, 8);
    // The dialog must end 20 px below OK's last row.
    EXPECT_EQ(end.height(), end.closeButton()->geometry().bottom() + 1 + 20);
    // A long reason grows the dialog instead of being cut.
    FormatEndViewController failed;
    // Eight copies of the sentence make a reason that has to wrap over several lines.
    failed.setOutcome(false, QString("The volume could not be made. ").repeated(8));
    // heightForWidth gives the height the wrapped text needs at the label's width; the label must
    // be at least that tall, and OK must sit below it.
    EXPECT_GE(failed.reasonLabel()->height(), failed.reasonLabel()->heightForWidth(failed.reasonLabel()->width()));
    EXPECT_GT(failed.closeButton()->y(), failed.reasonLabel()->geometry().bottom());

    FristAidViewController aid;
    aid.changeAidDiskName("DATA");
    EXPECT_EQ(aid.topLabel()->font().pixelSize(), FontCache::kDialogTitleSize);
}

TEST(FirstAidEnd, TheEndTakesReturnSpaceAndEscapeAtOnce)
{
    for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Space, Qt::Key_Escape}) {
        SCOPED_TRACE(key);
        // Each key gets its own newly built panel, fed one line and then finished with status 0
        // and no error text.
        auto* progress = new ShowAidViewControllrt;
        progress->changeShowOutPut("Checking the volume\n");
        // The keyboard was in the output while the checker ran.
        progress->showTableView()->setFocus();
        // Focus is left in the log table when the run finishes, and keyEndsPanel must still report
        // that the key was taken.
        progress->finishWithStatus(0, QString());
        EXPECT_TRUE(keyEndsPanel(progress, key)) << "the end panel did not take the key";
    }
}

// The headline above the log says what First Aid did: a refusal before the
// checker started is not a verdict on the volume, and a repair that took
// files away says so.
TEST(FirstAidEnd, TheHeadlineSaysWhatFirstAidDid)
{
    const QString refusal = "loop7 is in use: sleep (pid 4242) in another mount namespace. It was not repaired.";
    // One case holds the checker's output rows, its exit code and error text, the expected start
    // of the headline, and whether the headline must mention removed or cut-short files.
    struct Case
    {
        const char* name;
        QStringList rows;
        int exitCode;
        QString errors;
        QString headlineStart;
        bool toldOfRemoved;
    } cases[] = {
        {"refused as in use", {}, 1, refusal + "\n", "First Aid did not run: " + refusal, false},
        {"checker failed",
         {"Started file system repair on loop7", "e2fsck: Bad magic number in super-block"},
         1,
         "File system repair failed on loop7: e2fsck ended with status 8\n",
         "First Aid failed: the volume has problems it did not repair.",
         false},
        {"exFAT repair deleted a file",
         {"Started file system repair on loop7",
          "ERROR: /keep/live.txt: the checksum of a file is wrong at 0x10b060. Delete (y/N)? y",
          "/dev/loop7: files corrupted 1, files fixed 1",
          "File system repair complete: the volume loop7 is OK"},
         0,
         {},
         "First Aid finished: the volume appears to be OK.",
         true},
        {"ext4 repair cleared an entry",
         {"Started file system repair on loop7", "Entry 'victim' in / (2) has deleted/unused inode 12.  Clear? yes"},
         0,
         {},
         "First Aid finished: the volume appears to be OK.",
         true},
        {"a check that only found damage",
         {"Started file system verification on loop7",
          "ERROR: /keep/live.txt: BAD cluster. truncate to 0 bytes at 0x10b060. Truncate (y/N)? n"},
         1,
         "File system verification failed on loop7: fsck.exfat ended with status 4\n",
         "First Aid failed: the volume has problems it did not repair.",
         false},
        {"ext4 repair of files deleted before",
         {"Started file system repair on loop7", "Truncating orphaned inode 13 (uid=0, gid=0, mode=0100644, size=0)",
          "Deleted inode 14 has zero dtime.  Fix? yes", "File system repair complete: the volume loop7 is OK"},
         0,
         {},
         "First Aid finished: the volume appears to be OK.",
         false},
    };
    // The rows decide the note about removed files: the exFAT delete answered y and the ext4
    // "Clear? yes" count, while a truncate answered n and fixes to orphaned or already-deleted
    // inodes do not.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ShowAidViewControllrt progress;
        for (const QString& row : c.rows)
            progress.changeShowOutPut(row + "\n");
        // Exit code 1 with a refusal and no rows gives the did-not-run headline followed by the
        // refusal; other failures give the failed headline.
        progress.finishWithStatus(c.exitCode, c.errors);
        const QString headline = progress.nodeLabel()->text();
        EXPECT_TRUE(headline.startsWith(c.headlineStart)) << headline.toStdString();
        EXPECT_EQ(headline.contains("removed or cut short"), c.toldOfRemoved) << headline.toStdString();
        // Shown whole, above the log.
        EXPECT_GE(progress.nodeLabel()->height(), progress.nodeLabel()->heightForWidth(progress.nodeLabel()->width()));
        EXPECT_GT(progress.showTableView()->y(), progress.nodeLabel()->geometry().bottom());
    }
}

// Accents on capitals are shown whole on the dialogs' first lines, or a
// refused name reads as another name.
TEST(DiskDialogs, AccentsOnCapitalsAreNotCutOffAtTheTop)
{
    // A name of capitals with accents above them, written as escapes.
    const QString name = QString::fromUtf8("FB_\u00c4\u00d6\u00c9\u00c5");
    // Each dialog takes the name in its own way, and the First Aid panel gets it inside a refusal.
    DiskActionFailedViewController notice(name, name);
    FormatEndViewController end;
    end.setOutcome(false, name);
    FristAidViewController aid;
    aid.changeAidDiskName(name);
    MakeSureFormatViewController format;
    format.setName(name, "ExFAT");
    ShowAidViewControllrt progress;
    progress.finishWithStatus(1, name + " is in use: sleep (pid 4242). It was not repaired.\n");
    struct Shown
    {
        const char* what;
        QLabel* label;
    } shown[] = {{"notice title", notice.titleLabel()},     {"notice text", notice.reasonLabel()},
                 {"format end text", end.reasonLabel()},    {"First Aid question", aid.topLabel()},
                 {"format name", format.nameLabel()},       {"format question", format.nodeLabel()},
                 {"First Aid headline", progress.nodeLabel()}};
    for (const Shown& s : shown) {
        SCOPED_TRACE(s.what);
        // Each listed label's painted text is checked with paintedWhole, and the trace names the
        // label that fails.
        EXPECT_TRUE(paintedWhole(s.label)) << s.label->text().toStdString();
    }
}

TEST(FormatDialog, AVolumesLabelIsShownAsPlainText)
{
    // Markup tags in a volume's label must appear as typed, not vanish as rich text.
    const QString label = "A<b></b>";
    MakeSureFormatViewController format;
    format.setName(label, "ExFAT");
    for (QLabel* text : {format.nameLabel(), format.nodeLabel()}) {
        // PlainText keeps the tags literal, and the contains check confirms that the label itself
        // was put into the text.
        EXPECT_EQ(text->textFormat(), Qt::PlainText);
        EXPECT_TRUE(text->text().contains(label)) << text->text().toStdString();
    }
    FristAidViewController aid;
    aid.changeAidDiskName(label);
    EXPECT_EQ(aid.topLabel()->textFormat(), Qt::PlainText);
    EXPECT_TRUE(aid.topLabel()->text().contains(label));
}

}  // namespace
