/*
 * Tests SettingsFile, which reads a property-list dictionary at one path and writes keys back as
 * XML, along with the plist parser and writer beneath it. A write merges into what is on disk, so
 * every untouched key survives, and a write that changes no value leaves the file's inode,
 * modification time and bytes as they were. Writers on two threads keep all their keys. A missing,
 * corrupt or non-dictionary file reads as empty and is not written. The shared instance lives in
 * the layout's state directory and is seeded from a template on first use.
 */
#include "TempTree.h"
#include "platform/Layout.h"
#include "platform/PlistFile.h"
#include "platform/SettingsFile.h"

#include <QFile>
#include <QProcess>

#include <algorithm>

#include <gtest/gtest.h>

#include <thread>

#include <sys/stat.h>
#include <unistd.h>

using platform::SettingsFile;

namespace {

// Holds a nested dictionary, an integer and strings, so each test can check that values of every
// kind outside the one written survive a rewrite.
const char* kSample = R"(<?xml version="1.0" encoding="UTF-8"?>
<plist version="1.0"><dict>
<key>Link</key><dict><key>IniURL</key><string>https://www.tarnwick.example/u.plist</string></dict>
<key>VersionCheck</key><integer>100</integer>
<key>FontBold</key><string>Lato Bold</string>
<key>USERNAME</key><string>ann</string>
</dict></plist>)";

}  // namespace

TEST(SettingsFile, WriteKeepsEveryOtherKeyAndIsSeenByTheNextRead)
{
    TempTree tree;
    const QString path = tree.file("VantolyBase.plist", kSample);
    SettingsFile settings(path);
    ASSERT_TRUE(settings.setValue("WipeFileHistory", "0"));

    // A fresh SettingsFile reads the result, so the check depends on the file and not on the
    // writing object.
    const auto dict = SettingsFile(path).read();
    ASSERT_TRUE(dict);
    EXPECT_EQ(dict->value("WipeFileHistory").toString(), "0");
    EXPECT_EQ(dict->value("USERNAME").toString(), "ann");
    EXPECT_EQ(dict->value("FontBold").toString(), "Lato Bold");
    EXPECT_EQ(dict->value("VersionCheck").toLongLong(), 100);
    EXPECT_EQ(dict->value("Link").toMap().value("IniURL").toString(), "https://www.tarnwick.example/u.plist");
}

namespace {

// What a rewrite of the file would change: a rename gives a new inode, a
// write in place a new modification time.
struct FileStamp
{
    // Both fields stay zero when stat fails, which is what stampOf returns then.
    ino_t inode = 0;
    qint64 modifiedNs = 0;
    bool operator==(const FileStamp&) const = default;
};

FileStamp stampOf(const QString& path)
{
    struct stat st{};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return {};
    // Seconds are scaled to nanoseconds and added to the nanosecond part, e.g. 5 s and 250 ns give
    // 5000000250, so two writes within one second still differ.
    return {st.st_ino, qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec};
}

}  // namespace

TEST(SettingsFile, AWriteThatChangesNoValueLeavesTheFileAlone)
{
    TempTree tree;
    const QString path = tree.file("VantolyBase.plist", kSample);
    SettingsFile settings(path);
    const FileStamp before = stampOf(path);
    const QByteArray bytes = TempTree::read(path);
    // A zero inode would mean stat failed, and every later stamp comparison would then match
    // without proving anything.
    ASSERT_NE(before.inode, 0u);

    EXPECT_TRUE(settings.setValue("USERNAME", "ann"));
    EXPECT_TRUE(settings.setValues({{"FontBold", "Lato Bold"}, {"VersionCheck", 100}}));
    EXPECT_TRUE(settings.setValue("Link", QVariantMap{{"IniURL", "https://www.tarnwick.example/u.plist"}}));
    // Each of the three calls above names values equal to what kSample already holds, including
    // the nested Link map, so none of them may touch the file.
    EXPECT_EQ(stampOf(path), before) << "an unchanged value rewrote the file";
    EXPECT_EQ(TempTree::read(path), bytes);

    // The same text as another type is a change, and so is one new key among old ones.
    EXPECT_TRUE(settings.setValue("VersionCheck", "100"));
    // The write replaces the file by rename, so the inode differs, and the value now reads back as
    // a QString rather than the integer it was.
    EXPECT_NE(stampOf(path).inode, before.inode);
    EXPECT_EQ(settings.value("VersionCheck").toString(), "100");
    EXPECT_EQ(settings.value("VersionCheck").typeId(), QMetaType::QString);
    const FileStamp afterType = stampOf(path);
    // USERNAME is unchanged but FontLight is new, so the batch must still be written, and FontBold
    // below shows the old keys were kept.
    EXPECT_TRUE(settings.setValues({{"USERNAME", "ann"}, {"FontLight", "Lato Light"}}));
    EXPECT_NE(stampOf(path), afterType);
    EXPECT_EQ(settings.value("FontLight").toString(), "Lato Light");
    EXPECT_EQ(settings.value("FontBold").toString(), "Lato Bold");
}

// Each thread writes forty keys, each through its own SettingsFile on the same path; a write that
// read the file before the other thread's latest write and replaced it afterwards would lose a
// key, which the final check reports by index.
TEST(SettingsFile, WritersOnTwoThreadsLoseNoKey)
{
    TempTree tree;
    const QString path = tree.file("VantolyBase.plist", kSample);
    constexpr int kEach = 40;
    std::thread other([path] {
        for (int i = 0; i < kEach; ++i)
            SettingsFile(path).setValue(QStringLiteral("A%1").arg(i), i);
    });
    for (int i = 0; i < kEach; ++i)
        SettingsFile(path).setValue(QStringLiteral("B%1").arg(i), i);
    other.join();
    const auto dict = SettingsFile(path).read();
    ASSERT_TRUE(dict);
    for (int i = 0; i < kEach; ++i) {
        EXPECT_TRUE(dict->contains(QStringLiteral("A%1").arg(i))) << i;
        EXPECT_TRUE(dict->contains(QStringLiteral("B%1").arg(i))) << i;
    }
}

TEST(SettingsFile, ReadsBinaryInputAndWritesXml)
{
    TempTree tree;
    const auto xml = platform::plist::parse(kSample);
    ASSERT_TRUE(xml);
    // A binary copy made by libplist's own converter path: parse XML, convert through a tool-free round trip.
    const QString path = tree.file("VantolyBase.plist", kSample);
    QProcess conv;
    // plistutil writes a binary copy beside the XML sample; when the tool is absent or fails, the
    // test is skipped rather than failed.
    conv.start("plistutil", {"-i", path, "-o", path + ".bin", "-f", "bin"});
    if (!conv.waitForFinished() || conv.exitCode() != 0)
        GTEST_SKIP() << "plistutil not available to make a binary property list";
    QFile::remove(path);
    QFile::rename(path + ".bin", path);
    // Proves the file at the original name is no longer XML before SettingsFile opens it.
    ASSERT_FALSE(TempTree::read(path).startsWith("<?xml"));

    SettingsFile settings(path);
    EXPECT_EQ(settings.value("USERNAME").toString(), "ann");
    ASSERT_TRUE(settings.setValue("USERNAME", "bob"));
    // The write produces XML even though the file was read in binary form, and untouched keys come
    // through the conversion.
    EXPECT_TRUE(TempTree::read(path).startsWith("<?xml"));
    EXPECT_EQ(settings.value("FontBold").toString(), "Lato Bold");
}

TEST(SettingsFile, MissingAndCorruptFilesReadEmptyAndAreNeverOverwritten)
{
    TempTree tree;
    SettingsFile missing(tree / "absent.plist");
    EXPECT_FALSE(missing.read());
    // Writing to a file that cannot be read fails instead of creating a file holding just one key.
    EXPECT_FALSE(missing.setValue("USERNAME", "x"));
    EXPECT_FALSE(QFile::exists(tree / "absent.plist"));

    const QString corrupt = tree.file("corrupt.plist", "<plist><dict><key>Link</key>");
    SettingsFile broken(corrupt);
    EXPECT_FALSE(broken.read());
    EXPECT_FALSE(broken.setValue("USERNAME", "x"));
    // The truncated bytes are compared exactly, so the failed write must have left them as they
    // were.
    EXPECT_EQ(TempTree::read(corrupt), QByteArray("<plist><dict><key>Link</key>"));

    const QString array = tree.file("array.plist", "<plist version=\"1.0\"><array/></plist>");
    // A well-formed list whose root is an array, not a dictionary, also reads as empty.
    EXPECT_FALSE(SettingsFile(array).read());
}

TEST(SettingsFile, UnwritableFileFailsTheWriteAndKeepsTheOldContent)
{
    TempTree tree;
    const QString path = tree.file("VantolyBase.plist", kSample);
    // Root writes through file modes, so the file is made immutable instead.
    const bool useFlag = ::geteuid() == 0;
    if (useFlag) {
        if (QProcess::execute("chattr", {"+i", path}) != 0)
            GTEST_SKIP() << "this file system has no immutable flag";
    } else {
        // Without write permission on the directory, no file can be created or renamed in it.
        QFile::setPermissions(tree.path(), QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    }
    EXPECT_FALSE(SettingsFile(path).setValue("USERNAME", "x"));
    EXPECT_EQ(SettingsFile(path).value("USERNAME").toString(), "ann");
    // The flag and the permissions are restored so the tree can be removed afterwards.
    if (useFlag)
        QProcess::execute("chattr", {"-i", path});
    else
        QFile::setPermissions(tree.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

TEST(SettingsFile, SharedFileIsSeededFromTheTemplateOnce)
{
    ScopedLayout layout;
    const QString state = layout.stateFile("VantolyBase.plist");
    // The state file does not exist before shared() is first called, so that call must create it.
    EXPECT_FALSE(QFile::exists(state));
    const SettingsFile shared = SettingsFile::shared();
    EXPECT_EQ(shared.path(), state);
    ASSERT_TRUE(shared.setValue("USERNAME", "ann"));
    // Fresh shared() instances see the template's Link and the written USERNAME together, so the
    // seeding neither repeated nor overwrote the write.
    EXPECT_TRUE(SettingsFile::shared().value("Link").toMap().contains("IniURL"));
    EXPECT_EQ(SettingsFile::shared().value("USERNAME").toString(), "ann");
}

TEST(PlistFile, ValuesSurviveARoundTrip)
{
    QVariantMap inner{{"a", QVariantList{1, "two", true}}};
    // Covers a negative integer, a real, two raw bytes and a nested dictionary holding a list of
    // integer, string and boolean.
    QVariantMap root{{"n", qint64(-5)}, {"r", 2.5}, {"d", QByteArray("\x01\x02", 2)}, {"m", inner}};
    const auto back = platform::plist::parse(platform::plist::toXml(root));
    ASSERT_TRUE(back);
    const QVariantMap m = back->toMap();
    EXPECT_EQ(m.value("n").toLongLong(), -5);
    EXPECT_DOUBLE_EQ(m.value("r").toDouble(), 2.5);
    EXPECT_EQ(m.value("d").toByteArray(), QByteArray("\x01\x02", 2));
    const QVariantList list = m.value("m").toMap().value("a").toList();
    ASSERT_EQ(list.size(), 3);
    EXPECT_EQ(list.at(1).toString(), "two");
    EXPECT_TRUE(list.at(2).toBool());
}

TEST(PlistFile, EveryStringComesBackAsWrittenInXmlThatCarriesIt)
{
    QStringList texts{QStringLiteral("h6bW") + QChar(0xFDD0), QString(QChar(0xFDDD)), QString(QChar(0xFDDD)) + QChar(0xFDD0),
                      QStringLiteral("a\tb\nc\rd"), QString(QChar(0xFFFE)) + QChar(0xFFFF) + QChar(0xFDD9) + QChar(0xFDDA),
                      QStringLiteral("\xe2\x82\xac \xe6\x97\xa5\xe6\x9c\xac ") + QChar(0xFDEF) + QChar(0x1F)};
    // Every character below 0x20 is tried between two letters, including tab, newline and carriage
    // return.
    for (char16_t c = 0; c < 0x20; ++c)
        texts << QStringLiteral("x") + QChar(c) + QStringLiteral("y");
    // Each code point from 0xFDD0 to 0xFDEF is tried alone, and also doubled after 0xFDDD inside
    // other text.
    for (char16_t c = 0xFDD0; c <= 0xFDEF; ++c)
        texts << QString(QChar(c)) << QStringLiteral("x") + QChar(0xFDDD) + QChar(c) + QChar(c);
    for (const QString& text : texts) {
        SCOPED_TRACE(text.toUtf8().toHex(' ').toStdString());
        // As a value, as a key, and inside an array.
        const QByteArray xml = platform::plist::toXml(QVariantMap{{"k", text}, {text, 1}, {"a", QVariantList{text}}});
        // The XML may hold no byte below 0x20 other than tab, newline and carriage return,
        // whatever the text contains, yet the parse below must still return the text exactly.
        EXPECT_FALSE(std::any_of(xml.begin(), xml.end(), [](char b) { return uchar(b) < 0x20 && b != '\t' && b != '\n' && b != '\r'; }));
        const auto back = platform::plist::parse(xml);
        ASSERT_TRUE(back);
        const QVariantMap m = back->toMap();
        EXPECT_EQ(m.value("k").toString(), text);
        EXPECT_TRUE(m.contains(text));
        EXPECT_EQ(m.value("a").toList().value(0).toString(), text);
    }

    // A binary list, which carries every character itself, is read as it stands.
    TempTree tree;
    // This XML holds the character as raw UTF-8, and plistutil turns it into a binary list.
    const QString path = tree.file("raw.plist", "<plist version=\"1.0\"><dict><key>k</key><string>a\xef\xb7\x90</string></dict></plist>");
    QProcess conv;
    conv.start("plistutil", {"-i", path, "-o", path + ".bin", "-f", "bin"});
    if (!conv.waitForFinished() || conv.exitCode() != 0)
        GTEST_SKIP() << "plistutil not available to make a binary property list";
    // Reading the binary form must give back that character as stored.
    const auto binary = platform::plist::readDictionary(path + ".bin");
    ASSERT_TRUE(binary);
    EXPECT_EQ(binary->value("k").toString(), QStringLiteral("a") + QChar(0xFDD0));
}
