/*
 * Turns the desktop's application entries into the page's browser tree and keeps its ticks.
 * installedApps reads the entries. browserRows keeps the ones browserWordOf accepts, one row per
 * browser key (per installation for Firefox), named after an entry that startsPlainly. build then
 * gives each row its categories from the EraserHistory dictionary through getSubArrWithKey, which
 * measures them with the BrowserData passed in, and attachIcons gives rows and categories their
 * pictures afterwards. isSelect is a three-state tick (0 none, 1 all, 2 some) that selectBrower
 * keeps consistent between a browser and its categories, and that anyBrowserTicked reads.
 */
#include "inter/BrowserTree.h"

#include "inter/BrowserData.h"
#include "inter/FirefoxProfile.h"
#include "platform/DesktopEntries.h"
#include "platform/ImageStore.h"
#include "platform/Layout.h"
#include "platform/Log.h"
#include "platform/PlistFile.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QProcess>

namespace BrowserTree {

// browserWordOf takes the first of these that a name contains, so this order decides between names
// that hold two of them.
const QStringList& browserWords()
{
    static const QStringList words{QStringLiteral("Safari"), QStringLiteral("Google Chrome"), QStringLiteral("Firefox"),
                                   QStringLiteral("Opera")};
    return words;
}

QVariantMap loadEraserHistory(const QString& path)
{
    // An empty path means the copy under the installed resources.
    const QString file = path.isEmpty() ? platform::Layout::current().resource(QStringLiteral("EraserHistory.plist")) : path;
    QString error;
    const auto dict = platform::plist::readDictionary(file, &error);
    // A file that cannot be read gives an empty map, so getSubArrWithKey later marks every browser
    // with "its browser table cannot be read".
    if (!dict) {
        platform::log(QStringLiteral("EraserHistory.plist: %1").arg(error));
        return {};
    }
    return *dict;
}

// Names are matched exactly and case-sensitively; both spellings of the download history share one
// picture, and any other name gets none.
QString getIconWithKey(const QString& category)
{
    if (category == QLatin1String("Browsing History"))
        return QStringLiteral("icon_history");
    if (category == QLatin1String("Session"))
        return QStringLiteral("icon_autofill");
    if (category == QLatin1String("Caches"))
        return QStringLiteral("icon_caches");
    if (category == QLatin1String("Cookies"))
        return QStringLiteral("icon_cookies");
    if (category == QLatin1String("Download History") || category == QLatin1String("Downloads History"))
        return QStringLiteral("icon_download");
    if (category == QLatin1String("Save Password"))
        return QStringLiteral("icon_password");
    if (category == QLatin1String("Form Values"))
        return QStringLiteral("icon_tabform");
    return {};
}

void getSubArrWithKey(const QString& key, const BrowerObjPtr& browser, const QVariantMap& eraserHistory,
                      BrowserData& data)
{
    // A missing key and a key that does not hold a dictionary both give an empty map here.
    const QVariantMap categories = eraserHistory.value(key).toMap();
    if (categories.isEmpty()) {
        // Nothing to clean, so nothing to tick: the row says why.
        browser->isSelect = 0;
        // The reason goes from the most general cause down: an empty table, then a missing key,
        // else a key whose dictionary is empty or is not a dictionary.
        browser->failReason = eraserHistory.isEmpty()        ? QStringLiteral("its browser table cannot be read")
                              : !eraserHistory.contains(key) ? QStringLiteral("the browser table has no entry for it")
                                                             : QStringLiteral("the browser table lists nothing for it");
        platform::log(QStringLiteral("%1 cannot be cleaned: %2").arg(browser->name, browser->failReason));
        return;
    }
    // QVariantMap iterates in key order, so categories are listed alphabetically by name, each
    // carrying its dictionary value as its path text.
    for (auto it = categories.cbegin(); it != categories.cend(); ++it) {
        auto category = std::make_shared<BrowerObj>();
        // A plain back pointer: the browser owns its categories through chrArr, so the pointer
        // stays valid while the browser's shared pointer lives.
        category->parObj = browser.get();
        category->name = it.key();
        category->urlStr = it.value().toString();
        category->isSelect = 1;
        // Linked before measuring: the measure is chosen by the browser's name
        // and Firefox's cache finds its profile through the other categories.
        browser->chrArr.append(category);
    }
    for (const BrowerObjPtr& category : browser->chrArr)
        data.measure(*category);
}

QList<InstalledApp> installedApps(const QStringList& roots)
{
    QList<InstalledApp> apps;
    for (const platform::DesktopEntry& entry : platform::scanDesktopEntries(roots))
        apps.append({entry.name, entry.icon, entry.execProgram(), entry.file, entry.exec, entry.flatpakId});
    return apps;
}

namespace {

// The programs the system's own builds start; each keeps its profile where
// EraserHistory.plist says. Beta and developer builds keep theirs apart.
QStringList nativePrograms(const QString& word)
{
    // Compared with InstalledApp::program, the file name alone, so a wrapper or renamed program
    // stands for no browser.
    if (word == QLatin1String("Google Chrome"))
        return {QStringLiteral("google-chrome"), QStringLiteral("google-chrome-stable"), QStringLiteral("chrome")};
    if (word == QLatin1String("Firefox"))
        return {QStringLiteral("firefox"), QStringLiteral("firefox-esr"), QStringLiteral("firefox-bin")};
    if (word == QLatin1String("Opera"))
        return {QStringLiteral("opera")};
    return {};
}

bool packedWithOwnProfile(const InstalledApp& app)
{
    // A Flatpak id, a flatpak or snap launcher, or such a folder in the entry's file or Exec line
    // each counts as packed.
    if (!app.flatpakId.isEmpty() || app.program == QLatin1String("flatpak") || app.program == QLatin1String("snap"))
        return true;
    for (const QString& where : {app.entryFile, app.exec})
        if (where.contains(QLatin1String("/flatpak/")) || where.contains(QLatin1String("/snap/"))
            || where.contains(QLatin1String("/snapd/")))
            return true;
    return false;
}

}  // namespace

QString browserWordOf(const InstalledApp& app)
{
    if (app.name.contains(QLatin1String("Safari")) || packedWithOwnProfile(app))
        return {};
    for (const QString& word : browserWords()) {
        // Only the first word the name holds is tried: an application named "Firefox" whose
        // program is not in Firefox's list gives empty, even when a later word would match.
        if (word == QLatin1String("Safari") || !app.name.contains(word, Qt::CaseSensitive))
            continue;
        return nativePrograms(word).contains(app.program) ? word : QString();
    }
    return {};
}

bool startsPlainly(const InstalledApp& app)
{
    // Stays true across a leading "env" and VAR=value words and across the program itself, which
    // clears it; every later argument must be a two-character field code such as %u. So "firefox
    // %u" starts plainly, "firefox --private-window %u" does not, and an empty Exec line does.
    bool atProgram = true;
    for (const QString& arg : QProcess::splitCommand(app.exec)) {
        if (atProgram) {
            // "env VAR=value program": the program comes after.
            atProgram = arg == QLatin1String("env") || (arg.contains('=') && !arg.startsWith('-'));
            continue;
        }
        if (!(arg.size() == 2 && arg.startsWith('%')))
            return false;
    }
    return true;
}

// Unlike startsPlainly, this matches env by file name, so "/usr/bin/env" is skipped too; with no
// program word left, the entry's program file name is returned.
QString programPathOf(const InstalledApp& app)
{
    bool atProgram = true;
    for (const QString& arg : QProcess::splitCommand(app.exec)) {
        // "env VAR=value program": the program comes after.
        if (atProgram && (QFileInfo(arg).fileName() == QLatin1String("env") || (arg.contains('=') && !arg.startsWith('-'))))
            continue;
        return arg;
    }
    return app.program;
}

BrowerObjList browserRows(const QList<InstalledApp>& apps)
{
    BrowerObjList browsers;
    // The paths under a word are one profile, but for Firefox, whose profile
    // is chosen by its installation: one row per word (and installation),
    // where its first entry is, named after the entry that starts the
    // browser plainly (not one that opens a private window, say).
    QStringList keys;
    // keys keeps the rows in first-seen order; chosen holds the index of the entry that names each
    // row.
    QHash<QString, qsizetype> chosen;
    QHash<QString, QString> installOf;
    for (qsizetype i = 0; i < apps.size(); ++i) {
        const QString word = browserWordOf(apps[i]);
        if (word.isEmpty())
            continue;
        QString key = word;
        if (word == QLatin1String("Firefox")) {
            // An entry whose program is not there starts no installation.
            const QString dir = firefoxInstallDir(programPathOf(apps[i]));
            if (dir.isEmpty()) {
                platform::log(QStringLiteral("%1: %2 is not installed").arg(apps[i].name, programPathOf(apps[i])));
                continue;
            }
            // A word never holds a newline, so the folder keeps Firefox installations apart, and
            // it is split off again below.
            key += '\n' + dir;
            installOf.insert(key, dir);
        }
        if (!chosen.contains(key)) {
            keys << key;
            chosen.insert(key, i);
        } else if (!startsPlainly(apps[chosen.value(key)]) && startsPlainly(apps[i])) {
            chosen.insert(key, i);
        }
    }
    for (const QString& key : keys) {
        const InstalledApp& app = apps[chosen.value(key)];
        auto browser = std::make_shared<BrowerObj>();
        browser->name = app.name;
        // The word alone, so it matches the browser's key in EraserHistory.plist.
        browser->browserKey = key.section('\n', 0, 0);
        browser->execProgram = app.program;
        browser->installDir = installOf.value(key);
        browser->isSelect = 1;
        browser->iconName = app.icon;
        browsers.append(browser);
    }
    return browsers;
}

BrowerObjList build(const QList<InstalledApp>& apps, const QVariantMap& eraserHistory, BrowserData& data)
{
    BrowerObjList browsers = browserRows(apps);
    browsers.reserve(100);
    for (const BrowerObjPtr& browser : browsers)
        getSubArrWithKey(browser->browserKey, browser, eraserHistory, data);
    return browsers;
}

namespace {

// The lists draw icons smaller than they are made: a picture's own size is
// what places the title beside it rather than over it.
QIcon picture(const QString& name)
{
    const QPixmap p = platform::imageNamed(name, QSize(32, 32));
    return p.isNull() ? QIcon() : QIcon(p);
}

}  // namespace

void attachIcons(const BrowerObjList& browsers)
{
    for (const BrowerObjPtr& browser : browsers) {
        const QString& icon = browser->iconName;
        // An absolute Icon value is a file, and any other non-empty one is a theme name; a null
        // result falls back to the generic picture.
        if (QFileInfo(icon).isAbsolute())
            browser->iconImage = QIcon(icon);
        else if (!icon.isEmpty())
            browser->iconImage = QIcon::fromTheme(icon);
        if (browser->iconImage.isNull())
            browser->iconImage = picture(QStringLiteral("ic_internet"));
        for (const BrowerObjPtr& category : browser->chrArr) {
            const QString name = getIconWithKey(category->name);
            // Categories without a known picture get a null icon, not the fallback.
            category->iconImage = name.isEmpty() ? QIcon() : picture(name);
        }
    }
}

void selectBrower(BrowerObj& node)
{
    // A browser with no categories cannot be cleaned: it is never ticked.
    if (node.isBrowser() && node.chrArr.isEmpty()) {
        node.isSelect = 0;
        return;
    }
    // Both 0 and the partial 2 become 1.
    const int tick = node.isSelect == 1 ? 0 : 1;
    node.isSelect = tick;
    if (node.isBrowser()) {
        for (const BrowerObjPtr& category : node.chrArr)
            category->isSelect = tick;
        return;
    }
    // A category's browser is recounted over all its categories: two of three ticked gives 2,
    // three of three gives 1.
    BrowerObj* browser = node.parObj;
    qsizetype ticked = 0;
    for (const BrowerObjPtr& category : browser->chrArr)
        ticked += category->isSelect == 1 ? 1 : 0;
    browser->isSelect = ticked == browser->chrArr.size() ? 1 : ticked > 0 ? 2 : 0;
}

bool anyBrowserTicked(const BrowerObjList& browsers)
{
    // A ticked or partly ticked browser counts only when at least one of its categories is ticked.
    for (const BrowerObjPtr& browser : browsers)
        if (browser->isSelect != 0)
            for (const BrowerObjPtr& category : browser->chrArr)
                if (category->isSelect != 0)
                    return true;
    return false;
}

}  // namespace BrowserTree
