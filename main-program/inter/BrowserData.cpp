/*
 * Measures and cleans the categories of the Internet Cleanup tree for one user, each category
 * being a BrowerObj whose parent browser's name chooses Chrome, Firefox, Opera or Safari rules.
 * measure() and clean() are the entry points: they build a FileSystemUser from the user's uid and
 * gid, refuse any target whose real place is outside the home or not owned by the user, and
 * clean() also stops while the browser holds its profile, before dispatching to the per-browser
 * routines. Those routines build a Result (ok, error, found, noProfile) from file removals, SQLite
 * statements run through ToGetDB and JSON edits, which the entry points turn into the row's size
 * text, outcome and failReason. Chromium paths come from the category's urlStr with the home put
 * in; Firefox paths from profiles.ini under the user's config folder.
 */
#include "inter/BrowserData.h"

#include "Comm/CommUti.h"
#include "inter/ChromiumSiteStores.h"
#include "inter/FirefoxProfile.h"
#include "inter/JsonSpan.h"
#include "inter/ProfileLock.h"
#include "inter/RunningBrowsers.h"
#include "inter/ToGetDB.h"
#include "platform/FileSystemUser.h"
#include "platform/FolderSize.h"
#include "platform/InvokingUser.h"
#include "platform/Log.h"
#include "platform/RemoveTree.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>

#include <sys/stat.h>

#include <cerrno>

// Shown in the Size column in place of a measure: after a refused or failed clean, after an
// unreadable measure, and when Firefox has no profile.
const QString BrowserData::kFailedText = QStringLiteral("Failed");
const QString BrowserData::kUnreadableText = QStringLiteral("Unreadable");
const QString BrowserData::kNoProfileText = QStringLiteral("No profile");

namespace {

// kindOf() looks for these four words inside a browser's display name.
const QString kChrome = QStringLiteral("Google Chrome");
const QString kFirefox = QStringLiteral("Firefox");
const QString kOpera = QStringLiteral("Opera");
const QString kSafari = QStringLiteral("Safari");

// Category names as they appear in BrowerObj::name; every dispatch below compares against them.
const QString kSession = QStringLiteral("Session");
const QString kPassword = QStringLiteral("Save Password");
const QString kDownloads = QStringLiteral("Download History");
const QString kHistory = QStringLiteral("Browsing History");
const QString kCookies = QStringLiteral("Cookies");
const QString kCaches = QStringLiteral("Caches");

// The write-ahead log, shared-memory and rollback-journal files SQLite keeps beside a database;
// they are sized and removed along with it.
const QStringList kCompanions{QStringLiteral("-wal"), QStringLiteral("-shm"), QStringLiteral("-journal")};

// Firefox's files, inside its profile.
const QStringList kFirefoxCookieFiles{QStringLiteral("cookies.sqlite")};
const QStringList kFirefoxLoginFiles{QStringLiteral("logins.json"), QStringLiteral("logins-backup.json")};
const QStringList kFirefoxCacheEntries{QStringLiteral("cache2"), QStringLiteral("startupCache"), QStringLiteral("thumbnails"),
                                       QStringLiteral("OfflineCache"), QStringLiteral("shader-cache")};
const QStringList kFirefoxSessionFiles{QStringLiteral("sessionstore.jsonlz4"), QStringLiteral("sessionstore-backups"),
                                       QStringLiteral("sessionstore.js")};

// Which browser's rules a category follows: the first word its browser's
// name holds, in the order Google Chrome, Firefox, Opera, Safari.
QString kindOf(const BrowerObj& category)
{
    // A browser node has no parent and so no kind.
    const BrowerObj* browser = category.parObj;
    if (!browser)
        return {};
    for (const QString& word : {kChrome, kFirefox, kOpera, kSafari})
        if (browser->name.contains(word))
            return word;
    return {};
}

// Whether this program has a clean for the category at all.
bool hasClean(const QString& kind, const QString& name)
{
    // Every Chrome category has a clean: googleClean removes the category's path for any name it
    // does not handle itself.
    if (kind == kChrome)
        return true;
    if (kind == kFirefox || kind == kOpera)
        return name == kCaches || name == kCookies || name == kHistory || name == kDownloads || name == kPassword
               || name == kSession;
    // Safari and unrecognised browsers have none, so clean() marks their rows Untouched.
    return false;
}

// What a cleaned row reads: a count, or a category that ran statements,
// is "0 Item"; a size is "0 byte".
bool cleanedAsCount(const QString& kind, const QString& name)
{
    // E.g. Firefox Cookies reads as a size because its measure counts bytes, while Chrome Cookies
    // reads as a count because its measure counts rows and origins.
    return name == kHistory || name == kDownloads || name == kPassword || (kind == kChrome && name == kCookies);
}

bool exists(const QString& path)
{
    struct stat st{};
    // lstat, so a link counts as present even when its target is gone, and nothing is followed.
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0;
}

QStringList inFolder(const QString& folder, const QStringList& names)
{
    QStringList paths;
    for (const QString& name : names)
        paths << QDir(folder).filePath(name);
    return paths;
}

// A file with the companions SQLite keeps beside it.
int64_t sizeWithCompanions(const QString& path)
{
    // The database and each of its three companions are sized separately and summed, whether or
    // not each is present.
    int64_t total = BrowserData::fileSizeWithPath(path);
    for (const QString& suffix : kCompanions)
        total += BrowserData::fileSizeWithPath(path + suffix);
    return total;
}

}  // namespace

QString BrowserUser::configFolder() const
{
    // With no XDG folder accepted, the config folder is .config in the user's home.
    return configHome.isEmpty() ? QDir(home).filePath(QStringLiteral(".config")) : configHome;
}

BrowserUser BrowserUser::invoking()
{
    const platform::InvokingUser u = platform::invokingUser();
    // configHome starts empty and is set only when the check below passes.
    BrowserUser user{u.uid, u.gid, u.home, {}};
    // Only a folder of the user's own home: never root's, whose environment
    // this may be.
    const QString xdg = QDir::cleanPath(qEnvironmentVariable("XDG_CONFIG_HOME"));
    // E.g. with home "/home/a", "/home/a/.cfg" is taken; "/root/.config" is not, nor "/home/ab/x",
    // which only shares a prefix (hence the added '/'); "/home/a" itself is not, nor an unset
    // variable, which cleans to an empty, non-absolute path.
    if (!u.home.isEmpty() && QDir::isAbsolutePath(xdg) && xdg.startsWith(QDir::cleanPath(u.home) + '/'))
        user.configHome = xdg;
    return user;
}

BrowserData::BrowserData(BrowserUser user) : m_user(std::move(user)), m_db(ToGetDB::returnToGetDB()) {}

QString BrowserData::pathOf(const BrowerObj& category) const
{
    // No home, no path: nothing is ever built from an empty name.
    if (m_user.home.isEmpty() || category.urlStr.count(QStringLiteral("%@")) != 1)
        return {};
    return QString(category.urlStr).replace(QStringLiteral("%@"), m_user.home);
}

int64_t BrowserData::fileSizeWithPath(const QString& path)
{
    // An empty path sizes as 0 without touching the file system.
    if (path.isEmpty())
        return 0;
    return int64_t(platform::folderSize(path));
}

std::optional<QStringList> BrowserData::getAllFileWithPath(const QString& path)
{
    // std::nullopt, not an empty list, means the path is blank or the folder missing or
    // unreadable; firefoxClean and firefoxSiteData tell this apart from an empty folder.
    if (path.trimmed().isEmpty())
        return std::nullopt;
    QDir dir(path);
    if (!dir.exists() || !dir.isReadable())
        return std::nullopt;
    // Hidden and system entries are included, "." and ".." are not, sorted by name.
    return dir.entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System, QDir::Name);
}

QString BrowserData::getDefaultWithPath(const QString& folder, const QString& installDir) const
{
    return firefoxDefaultProfile(folder, installDir);
}

QString BrowserData::installDirOf(const BrowerObj& category)
{
    // A category uses its browser's installation folder; a browser node gives its own.
    return category.parObj ? category.parObj->installDir : category.installDir;
}

bool BrowserData::deleteFileWithPath(const QString& path)
{
    // An empty path has nothing to remove and counts as removed.
    if (path.isEmpty())
        return true;
    struct stat st{};
    // Checked before the removal, because afterwards a removed file can no longer be told from a
    // folder.
    const bool isFile = ::lstat(QFile::encodeName(path).constData(), &st) == 0 && !S_ISDIR(st.st_mode);
    bool gone = platform::removeTree(path);
    // Companions are removed when the target was not a folder or is now absent, which includes a
    // path that never existed; a folder that survived the removal keeps whatever sits beside it.
    if (isFile || !exists(path))
        for (const QString& suffix : kCompanions)
            gone = platform::removeTree(path + suffix) && gone;
    // Every path is logged, removed or not; the second line marks a partial removal.
    platform::log(QStringLiteral("---%1").arg(path));
    if (!gone)
        platform::log(QStringLiteral("cannot remove %1 completely").arg(path));
    return gone;
}

QString BrowserData::countText(qint64 count)
{
    // Zero reads "0 Item" and any other count "%1 Items", e.g. 3 gives "3 Items".
    return count == 0 ? QStringLiteral("0 Item") : QStringLiteral("%1 Items").arg(count);
}

QString BrowserData::sizeText(int64_t bytes) { return CommUti::longlongDiskSize(bytes); }

QStringList BrowserData::cookieDatabases(const QString& path)
{
    if (path.isEmpty())
        return {};
    const QFileInfo info(path);
    // E.g. ".../Default/Cookies" gives itself and ".../Default/Network/Cookies"; both are listed
    // whether or not they exist.
    return {path, QDir(info.path()).filePath(QStringLiteral("Network/") + info.fileName())};
}

QStringList BrowserData::chromiumSiteData(const QString& path)
{
    if (path.isEmpty())
        return {};
    // The category's file sits in its profile folder, so these site stores are its siblings.
    const QDir profile = QFileInfo(path).dir();
    QStringList folders;
    for (const char* name : {"Local Storage", "IndexedDB", "Service Worker", "Session Storage", "WebStorage", "File System"})
        folders << profile.filePath(QString::fromLatin1(name));
    return folders;
}

QString BrowserData::profileOf(const QString& path)
{
    // The folder holding the category's file, which is its profile.
    return path.isEmpty() ? QString() : QFileInfo(path).path();
}

BrowserData::Result BrowserData::forgetFirefoxOrigins(const QString& profile, const QStringList& removed) const
{
    // The storage index lists each origin with its last access, by area (the
    // "persistent" one is the folder "permanent"); its folder name is the
    // origin (and its attributes) with ':' and '/' as '+'.
    const QString storage = QDir(profile).filePath(QStringLiteral("storage"));
    // Only removed paths inside the profile's storage folder matter, kept relative to it:
    // "<profile>/storage/default/https+++example.com" becomes "default/https+++example.com".
    QStringList folders;
    for (const QString& path : removed)
        if (path.startsWith(storage + '/'))
            folders << QDir(storage).relativeFilePath(path);
    Result r;
    const QString db = QDir(profile).filePath(QStringLiteral("storage.sqlite"));
    // Nothing removed under storage, or no index file: an ok result with found unset, and nothing
    // run.
    if (folders.isEmpty() || !exists(db))
        return r;
    const DbResult d = ToGetDB::run(
        db,
        {{{QStringLiteral("origin"), QStringLiteral("repository")},
          QStringLiteral("DELETE FROM origin WHERE (SELECT CASE name WHEN 'persistent' THEN 'permanent' ELSE name END "
                         "FROM repository WHERE id = repository_id) || '/' || "
                         "replace(replace(origin || coalesce(suffix, ''), ':', '+'), '/', '+') IN (SELECT v FROM temp.gone)")},
         // The index is read again from the folders at the next start.
         {{QStringLiteral("cache")}, QStringLiteral("UPDATE cache SET valid = 0")}},
        {{QStringLiteral("gone"), folders}});
    // A failed run fails the result; found is never set here.
    if (!d.ok)
        r.fail(d.error);
    return r;
}

QString BrowserData::chromiumPreferences(const QString& path)
{
    return path.isEmpty() ? QString() : QDir(profileOf(path)).filePath(QStringLiteral("Preferences"));
}

BrowserData::Result BrowserData::forgetSiteEngagement(const QString& path) const
{
    Result r;
    const QString prefs = chromiumPreferences(path);
    struct stat st{};
    // No Preferences at all is not an error: there is nothing to forget.
    if (prefs.isEmpty() || ::lstat(QFile::encodeName(prefs).constData(), &st) != 0)
        return r;
    // Messages name the file relative to the home.
    const QString shown = QDir(m_user.home).relativeFilePath(prefs);
    // lstat was used, so a link in place of the file is refused here rather than followed.
    if (!S_ISREG(st.st_mode)) {
        r.fail(QStringLiteral("%1 is not a file").arg(shown));
        return r;
    }
    QFile in(prefs);
    if (!in.open(QIODevice::ReadOnly)) {
        r.fail(QStringLiteral("%1 cannot be read").arg(shown));
        return r;
    }
    const QByteArray before = in.readAll();
    in.close();
    // How much each visited site was used, and played media, by address.
    const QStringList exceptions{QStringLiteral("profile"), QStringLiteral("content_settings"), QStringLiteral("exceptions")};
    int entries = 0;
    // JsonSpan::emptyObjects returns the file's text with the objects at the two key paths
    // profile.content_settings.exceptions.site_engagement and .media_engagement emptied, and
    // counts the entries they held; an empty optional is reported as unreadable.
    const auto after = JsonSpan::emptyObjects(
        before, {exceptions + QStringList{QStringLiteral("site_engagement")}, exceptions + QStringList{QStringLiteral("media_engagement")}},
        &entries);
    if (!after) {
        r.fail(QStringLiteral("%1 cannot be read").arg(shown));
        return r;
    }
    // Both already empty: the file is left as it was and found stays false.
    if (entries == 0)
        return r;
    r.found = true;
    QSaveFile out(prefs);
    // With the direct-write fallback off, QSaveFile writes a temporary file and renames it over
    // Preferences on commit, or fails, so the old file is never half overwritten; a short write or
    // a failed commit fails the result.
    out.setDirectWriteFallback(false);
    if (!out.open(QIODevice::WriteOnly) || out.write(*after) != after->size() || !out.commit())
        r.fail(QStringLiteral("%1 cannot be written").arg(shown));
    return r;
}

BrowserData::Result BrowserData::removeSiteData(const QString& path) const
{
    Result r;
    // The same sweep the cookie measures run with false, here with true, for the user's uid and
    // gid; found is set when it listed any origin, and its failure fails the result.
    const ChromiumSiteStores::Sweep sites = ChromiumSiteStores::sweep(profileOf(path), true, m_user.uid, m_user.gid);
    r.found = !sites.origins.isEmpty();
    if (!sites.ok)
        r.fail(sites.error);
    return r;
}

QStringList BrowserData::chromiumVisitDatabases(const QString& path, bool userDataAbove)
{
    if (path.isEmpty())
        return {};
    const QDir profile = QFileInfo(path).dir();
    QStringList dbs;
    // Each is a database beside the category's file that names visited pages.
    for (const char* name : {"Top Sites", "Favicons", "Shortcuts", "Network Action Predictor"})
        dbs << profile.filePath(QString::fromLatin1(name));
    // The segmentation databases are kept once for all profiles, in the
    // folder above them (Opera has no profile folder of its own).
    dbs << profile.filePath(QStringLiteral("segmentation_platform/ukm_db"));
    // userDataAbove adds the copy one folder up: profile ".../google-chrome/Default" gives
    // ".../google-chrome/segmentation_platform/ukm_db" after cleanPath.
    if (userDataAbove)
        dbs << QDir::cleanPath(profile.filePath(QStringLiteral("../segmentation_platform/ukm_db")));
    return dbs;
}

QStringList BrowserData::chromiumVisitFiles(const QString& path)
{
    if (path.isEmpty())
        return {};
    const QDir profile = QFileInfo(path).dir();
    // These are cleaned by removal, not by statements.
    return {profile.filePath(QStringLiteral("Visited Links")), profile.filePath(QStringLiteral("History Provider Cache"))};
}

QStringList BrowserData::firefoxSiteData(const QString& profile)
{
    QStringList paths;
    if (profile.isEmpty())
        return paths;
    const QDir storage(QDir(profile).filePath(QStringLiteral("storage")));
    // An area folder that is missing or unreadable is skipped.
    for (const char* area : {"default", "temporary", "permanent"}) {
        const QString folder = storage.filePath(QString::fromLatin1(area));
        const auto names = getAllFileWithPath(folder);
        if (!names)
            continue;
        for (const QString& name : *names) {
            // The browser's own pages and its extensions keep theirs here too.
            if (name == QLatin1String("chrome") || name.startsWith(QLatin1String("moz-extension")))
                continue;
            paths << QDir(folder).filePath(name);
        }
    }
    // These two are always listed, present or not; removeAll counts only the present ones as
    // found.
    paths << QDir(profile).filePath(QStringLiteral("webappsstore.sqlite"))
          << storage.filePath(QStringLiteral("ls-archive.sqlite"));
    return paths;
}

QStringList BrowserData::entriesContaining(const QString& folder, const QString& part, Qt::CaseSensitivity cs)
{
    QStringList paths;
    if (folder.isEmpty())
        return paths;
    // A missing or unreadable folder gives no paths.
    const auto names = getAllFileWithPath(folder);
    if (!names)
        return paths;
    for (const QString& name : *names)
        if (name.contains(part, cs))
            paths << folder + '/' + name;
    return paths;
}

BrowserData::Result BrowserData::removeAll(const QStringList& paths) const
{
    Result r;
    for (const QString& path : paths) {
        // found is set when any path existed before its removal was tried.
        r.found = r.found || exists(path);
        // Every path is tried even after a failure, each failure adding a message with the path
        // relative to the home.
        if (!deleteFileWithPath(path))
            r.fail(QStringLiteral("%1 could not be removed").arg(QDir(m_user.home).relativeFilePath(path)));
    }
    return r;
}

QString BrowserData::firefoxRootFor(const BrowerObj& category) const
{
    // Caches takes no path of its own here.
    QString legacy = category.name != kCaches ? pathOf(category) : QString();
    // The cache area has no profiles.ini of its own: the profile folder is
    // named by the other categories.
    if (category.name == kCaches && category.parObj)
        for (const BrowerObjPtr& sibling : category.parObj->chrArr)
            if (sibling->name != kCaches && !pathOf(*sibling).isEmpty()) {
                legacy = pathOf(*sibling);
                break;
            }
    if (legacy.isEmpty())
        return {};
    // The legacy path and mozilla/firefox under the config folder (XDG aware, see configFolder) go
    // to firefoxProfileRoot, whose result is the folder expected to hold profiles.ini.
    return firefoxProfileRoot(legacy, QDir(m_user.configFolder()).filePath(QStringLiteral("mozilla/firefox")));
}

QString BrowserData::noFirefoxProfile(const BrowerObj& category) const
{
    const QString root = QDir::cleanPath(firefoxRootFor(category));
    // Inside the home the root is shown from "~/", e.g. "/home/a/.mozilla/firefox" as
    // "~/.mozilla/firefox".
    const QString shown = root.startsWith(QDir::cleanPath(m_user.home) + '/')
                              ? QStringLiteral("~/") + QDir(m_user.home).relativeFilePath(root)
                              : root;
    // Three reasons, in order: no profiles.ini, no known installation folder, or profiles.ini
    // naming no existing profile for that installation.
    if (!QFileInfo::exists(QDir(root).filePath(QStringLiteral("profiles.ini"))))
        return QStringLiteral("no profile: there is no %1/profiles.ini").arg(shown);
    const QString install = installDirOf(category);
    if (install.isEmpty())
        return QStringLiteral("no profile: its installation folder cannot be found");
    return QStringLiteral("no profile: %1/profiles.ini names none that exists for %2").arg(shown, install);
}

QString BrowserData::firefoxProfileFor(const BrowerObj& category) const
{
    const QString root = firefoxRootFor(category);
    // For Caches the result is the cache folder firefoxCacheProfile gives from the root, the
    // profile and the category's own path; for every other category, the profile itself.
    const QString profile = getDefaultWithPath(root, installDirOf(category));
    if (category.name == kCaches)
        return firefoxCacheProfile(root, profile, pathOf(category));
    return profile;
}

QStringList BrowserData::firefoxCacheEntries(const BrowerObj& category) const
{
    // Both folders are needed, since entries come from each.
    const QString profile = getDefaultWithPath(firefoxRootFor(category), installDirOf(category));
    const QString cache = firefoxProfileFor(category);
    QStringList entries;
    // Everything in the profile's cache folder is cache (page thumbnails and
    // the startup cache too), but never the profile itself.
    if (!cache.isEmpty() && QDir::cleanPath(cache) != QDir::cleanPath(profile))
        if (const auto names = getAllFileWithPath(cache))
            entries = inFolder(cache, *names);
    // A profile kept outside the usual folders holds its caches itself.
    if (!profile.isEmpty())
        for (const QString& entry : inFolder(profile, kFirefoxCacheEntries))
            if (exists(entry))
                entries << entry;
    return entries;
}

QStringList BrowserData::targetsOf(const BrowerObj& category) const
{
    if (kindOf(category) == kFirefox) {
        // For Firefox a clean changes the profile and, for Caches, also the cache folder; an empty
        // profile gives an empty target, which refusalFor lets through so the measure or clean
        // reports the missing profile instead.
        const QString profile = getDefaultWithPath(firefoxRootFor(category), installDirOf(category));
        QStringList targets{profile};
        if (category.name == kCaches)
            targets << firefoxProfileFor(category);
        return targets;
    }
    const QString p = pathOf(category);
    // Chromium targets are every file or folder the category's clean touches, so each is checked
    // against the home and the owner.
    if (category.name == kCookies)
        return cookieDatabases(p) + chromiumSiteData(p);
    if (category.name == kHistory)
        return QStringList{p} + chromiumVisitDatabases(p, kindOf(category) == kChrome) + chromiumVisitFiles(p)
               + QStringList{chromiumPreferences(p)};
    if (category.name == kDownloads)
        return {p, QFileInfo(p).dir().filePath(QStringLiteral("shared_proto_db"))};
    return {p};
}

QString BrowserData::refusalFor(const QString& path) const
{
    if (path.isEmpty())
        return {};
    // A path not made yet is judged by the folder it would be made in.
    QString existing = QDir::cleanPath(path);
    struct stat st{};
    // Walks up until something exists: "/home/a/.config/x/y" with neither x nor y present is
    // judged by "/home/a/.config"; any error but ENOENT, or reaching "/" still missing, refuses.
    while (::lstat(QFile::encodeName(existing).constData(), &st) != 0) {
        if (errno != ENOENT || existing == QLatin1String("/"))
            return QStringLiteral("%1 cannot be read").arg(path);
        existing = QFileInfo(existing).path();
    }
    // Links are followed to where they lead: that is what would change.
    const QString real = QFileInfo(existing).canonicalFilePath();
    const QString home = QFileInfo(m_user.home).canonicalFilePath();
    // Both sides are canonical, so a home reached through a link still matches; an empty result on
    // either side refuses, and so does "/home/ab" against home "/home/a", thanks to the '/'.
    if (real.isEmpty() || home.isEmpty() || (real != home && !real.startsWith(home + '/')))
        return QStringLiteral("%1 is outside your home").arg(path);
    // stat follows links, so it is the real place that must belong to the user's uid.
    if (::stat(QFile::encodeName(real).constData(), &st) != 0 || st.st_uid != m_user.uid)
        return QStringLiteral("%1 does not belong to you").arg(path);
    // An empty text means no refusal.
    return {};
}

QString BrowserData::refusalFor(const BrowerObj& category) const
{
    // The first refused target decides, in targetsOf's order.
    for (const QString& target : targetsOf(category)) {
        const QString why = refusalFor(target);
        if (!why.isEmpty())
            return why;
    }
    return {};
}

bool BrowserData::browserHoldsProfile(const BrowerObj& category) const
{
    const BrowerObj* browser = category.parObj;
    // kindOf is non-empty only when the category has a parent, so `browser` is never null where it
    // is used below.
    const QString kind = kindOf(category);
    if (kind == kFirefox)
        return firefoxProfileLocked(getDefaultWithPath(firefoxRootFor(category), installDirOf(category)), m_user.uid,
                                    RunningBrowsers::processNamesFor(*browser));
    if (kind == kChrome || kind == kOpera) {
        // Any category's path being locked counts, so one lock stops every category of that
        // browser.
        for (const BrowerObjPtr& sibling : browser->chrArr)
            if (chromiumProfileLocked(pathOf(*sibling), m_user.home))
                return true;
    }
    // Safari and unknown browsers are never found running here.
    return false;
}

QString BrowserData::finishMeasure(BrowerObj& category, const QString& text, const Result& result)
{
    // On failure the measured text is dropped for "Unreadable"; failReason takes the result's
    // error either way.
    category.outcome = result.ok ? BrowerObj::Outcome::Measured : BrowerObj::Outcome::Unreadable;
    category.failReason = result.error;
    return result.ok ? text : kUnreadableText;
}

// ---- measures

QString BrowserData::getGoogleFileSizeWithBrower(BrowerObj& category)
{
    const QString p = pathOf(category);
    Result r;
    // A failed count still returns its value but fails r, so finishMeasure shows "Unreadable"
    // instead of the number.
    auto counted = [&](const DbCount& c) {
        if (!c.ok)
            r.fail(c.error);
        return c.count;
    };
    QString text;
    // The Session path is a folder; every entry named with "Session" is summed.
    if (category.name == kSession) {
        int64_t total = 0;
        for (const QString& entry : entriesContaining(p, kSession, Qt::CaseSensitive))
            total += fileSizeWithPath(entry);
        text = sizeText(total);
    } else if (category.name == kPassword) {
        text = countText(counted(m_db.getGooglePasswordItems(p)));
    } else if (category.name == kDownloads) {
        text = countText(counted(m_db.getGoogleDownloadItems(p)));
    } else if (category.name == kHistory) {
        text = countText(counted(m_db.getGoogleHistoryItems(p)));
    } else if (category.name == kCookies) {
        // Rows of both cookie databases plus the origins the sweep found: 40 rows and 3 origins
        // read "43 Items".
        qint64 total = 0;
        for (const QString& db : cookieDatabases(p))
            total += counted(m_db.getGoogleCookiesItems(db));
        // And the sites that stored data for themselves; extensions' stays.
        const ChromiumSiteStores::Sweep sites = ChromiumSiteStores::sweep(profileOf(p), false, m_user.uid, m_user.gid);
        if (!sites.ok)
            r.fail(sites.error);
        text = countText(total + sites.origins.size());
    } else {
        // Any other category, Caches included, is the size of its path.
        text = sizeText(fileSizeWithPath(p));
    }
    platform::log(QString::fromLatin1(category.name == kCookies ? "HISTORY---%1" : "---%1").arg(p));
    return finishMeasure(category, text, r);
}

QString BrowserData::getOpearSizeWithBrower(BrowerObj& category)
{
    // These four follow Chrome's rules exactly.
    if (category.name == kSession || category.name == kPassword || category.name == kDownloads
        || category.name == kHistory)
        return getGoogleFileSizeWithBrower(category);
    // Opera's cookies are measured in bytes, not counted: both cookie databases with their
    // companions plus the bytes the sweep found.
    if (category.name == kCookies) {
        int64_t total = 0;
        for (const QString& db : cookieDatabases(pathOf(category)))
            total += sizeWithCompanions(db);
        const ChromiumSiteStores::Sweep sites =
            ChromiumSiteStores::sweep(profileOf(pathOf(category)), false, m_user.uid, m_user.gid);
        Result r;
        if (!sites.ok)
            r.fail(sites.error);
        return finishMeasure(category, sizeText(total + sites.bytes), r);
    }
    if (category.name == kCaches)
        return finishMeasure(category, sizeText(fileSizeWithPath(pathOf(category))), {});
    // Any other Opera category shows an empty text and counts as measured.
    return finishMeasure(category, QString(), {});
}

QString BrowserData::getFirefoxSizeWithBrower(BrowerObj& category)
{
    const QString& n = category.name;
    // Only these six categories are measured; others show an empty text.
    const bool known = n == kCaches || n == kCookies || n == kHistory || n == kDownloads || n == kPassword
                       || n == kSession;
    if (!known)
        return finishMeasure(category, QString(), {});
    const QString f = firefoxProfileFor(category);
    // With no profile the row says so, with the reason from noFirefoxProfile; no Result is
    // involved.
    if (f.isEmpty()) {
        category.outcome = BrowerObj::Outcome::NoProfile;
        category.failReason = noFirefoxProfile(category);
        return kNoProfileText;
    }

    Result r;
    QString text;
    if (n == kCaches) {
        int64_t total = 0;
        // Caches sum every entry firefoxCacheEntries lists.
        for (const QString& entry : firefoxCacheEntries(category))
            total += fileSizeWithPath(entry);
        text = sizeText(total);
    } else if (n == kCookies) {
        int64_t total = 0;
        // Each site storage folder is sized together with any same-named -wal, -shm or -journal
        // beside it.
        for (const QString& file : inFolder(f, kFirefoxCookieFiles) + firefoxSiteData(f))
            total += sizeWithCompanions(file);
        text = sizeText(total);
    } else if (n == kSession) {
        int64_t total = 0;
        for (const QString& file : inFolder(f, kFirefoxSessionFiles))
            total += fileSizeWithPath(file);
        text = sizeText(total);
    } else if (n == kHistory || n == kDownloads) {
        // Both are the size of the places database they are kept in.
        text = sizeText(sizeWithCompanions(QDir(f).filePath(QStringLiteral("places.sqlite"))));
    } else {  // saved passwords: the entries of logins.json
        QFile file(QDir(f).filePath(QStringLiteral("logins.json")));
        // A missing logins.json means zero saved logins, not an error; one that cannot be opened
        // or parsed into an object fails the measure.
        qint64 logins = 0;
        if (file.exists()) {
            QJsonParseError error{};
            const QJsonDocument doc =
                file.open(QIODevice::ReadOnly) ? QJsonDocument::fromJson(file.readAll(), &error) : QJsonDocument();
            if (!doc.isObject())
                r.fail(QStringLiteral("logins.json cannot be read"));
            else
                logins = doc.object().value(QStringLiteral("logins")).toArray().size();
        }
        text = countText(logins);
    }
    return finishMeasure(category, text, r);
}

// Safari has no Linux version: its categories are listed by EraserHistory.plist
// but no Safari is ever found, so nothing is measured or removed for it.
QString BrowserData::getSafariSizeWithBrower(BrowerObj& category) { return finishMeasure(category, QString(), {}); }

// ---- cleans

BrowserData::Result BrowserData::googleClean(BrowerObj& category)
{
    // The category's path is its database, or for Session its folder.
    const QString p = pathOf(category);
    Result r;
    // found collects whether any statement found something; a failure fails r but the later steps
    // still run.
    auto ran = [&](const DbResult& d) {
        r.found = r.found || d.found;
        if (!d.ok)
            r.fail(d.error);
    };
    if (category.name == kSession) {
        // r is replaced, not merged, since nothing ran before it.
        r = removeAll(entriesContaining(p, kSession, Qt::CaseSensitive));
    } else if (category.name == kPassword) {
        ran(m_db.toDeletePasswordWith(p));
    } else if (category.name == kDownloads) {
        ran(m_db.toDeleteDownloadWith(p));
        // The download database keeps each download's addresses again; the
        // history database is what the browser reads its list from.
        r.merge(removeAll({QFileInfo(p).dir().filePath(QStringLiteral("shared_proto_db"))}));
    } else if (category.name == kHistory) {
        ran(m_db.toDeleteHistoryWith(p));
        // Every other database naming visited pages (new-tab tiles, icons,
        // address-bar shortcuts and predictions, segmentation), and the files
        // that only cache what the history holds.
        for (const QString& db : chromiumVisitDatabases(p, kindOf(category) == kChrome))
            ran(m_db.toEmptyTablesWith(db));
        r.merge(removeAll(chromiumVisitFiles(p)));
        // The site and media engagement lists in Preferences also name visited sites.
        r.merge(forgetSiteEngagement(p));
    } else if (category.name == kCookies) {
        for (const QString& db : cookieDatabases(p))
            ran(m_db.toDeleteGoogleCookiesWith(db));
        // Cookie rows go from both databases, then the sites' own stores.
        r.merge(removeSiteData(p));
    } else {
        // Caches and any other name: the path itself is removed.
        r = removeAll({p});
    }
    return r;
}

BrowserData::Result BrowserData::operaClean(BrowerObj& category)
{
    if (category.name == kSession || category.name == kPassword || category.name == kDownloads
        || category.name == kHistory)
        return googleClean(category);
    if (category.name == kCookies) {
        // Opera's cookie databases are removed whole, with their companions, rather than emptied
        // by statement.
        Result r = removeAll(cookieDatabases(pathOf(category)));
        r.merge(removeSiteData(pathOf(category)));
        return r;
    }
    if (category.name == kCaches)
        return removeAll({pathOf(category)});
    // Other Opera names have no clean; hasClean keeps clean() from sending them here.
    return {};
}

BrowserData::Result BrowserData::firefoxClean(BrowerObj& category)
{
    const QString f = firefoxProfileFor(category);
    Result r;
    // No profile is not a failure: ok stays set and clean() shows the row as NoProfile.
    if (f.isEmpty()) {
        r.noProfile = noFirefoxProfile(category);
        return r;
    }
    const QString& n = category.name;
    const QString places = QDir(f).filePath(QStringLiteral("places.sqlite"));
    if (n == kCaches) {
        // f is the cache folder here; after the removal it must list nothing, or the first entry
        // left is named in the error. A failed removal has already failed r and skips this check.
        r = removeAll(firefoxCacheEntries(category));
        // Done only when the cache folder is empty.
        const auto left = getAllFileWithPath(f);
        if (r.ok && left && !left->isEmpty())
            r.fail(QStringLiteral("%1 still holds %2").arg(QDir(m_user.home).relativeFilePath(f), left->first()));
    } else if (n == kCookies) {
        const QStringList sites = firefoxSiteData(f);
        r = removeAll(inFolder(f, kFirefoxCookieFiles) + sites);
        // The origin index is edited only after every listed file was removed, so it never forgets
        // an origin whose folder is still there.
        if (r.ok)
            r.merge(forgetFirefoxOrigins(f, sites));
    } else if (n == kSession) {
        r = removeAll(inFolder(f, kFirefoxSessionFiles));
    } else if (n == kPassword) {
        // The saved logins only; key4.db holds the key for other data too.
        r = removeAll(inFolder(f, kFirefoxLoginFiles));
    } else if (n == kHistory || n == kDownloads) {
        // History and Downloads share places.sqlite; only the statement run differs.
        const DbResult d = n == kHistory ? m_db.firefoxDeleteHistoryWith(places) : m_db.firefoxDeleteDownloadWith(places);
        r.found = d.found;
        if (!d.ok)
            r.fail(d.error);
        // The icons database names every page that had an icon, query
        // strings included: its pages follow the places left.
        if (d.ok) {
            // Skipped when the places statement failed; a failed prune fails r but leaves found as
            // the places statement set it.
            const DbResult icons =
                m_db.firefoxDeleteFaviconsWith(QDir(f).filePath(QStringLiteral("favicons.sqlite")), places);
            if (!icons.ok)
                r.fail(icons.error);
        }
    }
    return r;
}

bool BrowserData::deleteGoogleWithBrower(BrowerObj& category)
{
    // The outcome and size text are left as they were; only the reason and the ok flag come back.
    const Result r = googleClean(category);
    category.failReason = r.error;
    return r.ok;
}

bool BrowserData::deleteOpearWithBrower(BrowerObj& category)
{
    const Result r = operaClean(category);
    category.failReason = r.error;
    return r.ok;
}

bool BrowserData::deleteFirefoxWithBrower(BrowerObj& category)
{
    const Result r = firefoxClean(category);
    category.failReason = r.error;
    return r.ok;
}

bool BrowserData::deleteSafariWithBrower(BrowerObj& category)
{
    // Safari has nothing to clean, so this always succeeds.
    category.failReason.clear();
    return true;
}

// ---- dispatch

QString BrowserData::measureWith(BrowerObj& category)
{
    const QString kind = kindOf(category);
    if (kind == kChrome)
        return getGoogleFileSizeWithBrower(category);
    if (kind == kFirefox)
        return getFirefoxSizeWithBrower(category);
    if (kind == kOpera)
        return getOpearSizeWithBrower(category);
    if (kind == kSafari) {
        // Safari rows are unticked so they are never picked for a clean.
        category.isSelect = 0;
        return getSafariSizeWithBrower(category);
    }
    // A browser of no known kind shows an empty text and counts as measured.
    return finishMeasure(category, QString(), {});
}

BrowserData::Result BrowserData::cleanWith(BrowerObj& category)
{
    const QString kind = kindOf(category);
    if (kind == kChrome)
        return googleClean(category);
    if (kind == kFirefox)
        return firefoxClean(category);
    if (kind == kOpera)
        return operaClean(category);
    // Safari and unknown kinds get an ok, empty result.
    return {};
}

void BrowserData::measure(BrowerObj& category)
{
    // `as` is built from the user's uid and gid and lives until return; when it is not ok nothing
    // is read and the row is Unreadable.
    platform::FileSystemUser as(m_user.uid, m_user.gid);
    if (!as.ok()) {
        category.size = kUnreadableText;
        category.outcome = BrowerObj::Outcome::Unreadable;
        category.failReason = QStringLiteral("cannot act as the user");
        return;
    }
    // Refused targets are logged and never touched.
    const QString refused = refusalFor(category);
    if (!refused.isEmpty()) {
        platform::log(QStringLiteral("not measured: %1").arg(refused));
        category.size = kUnreadableText;
        category.outcome = BrowerObj::Outcome::Unreadable;
        category.failReason = refused;
        return;
    }
    // measureWith sets the outcome and failReason itself.
    category.size = measureWith(category);
}

void BrowserData::clean(BrowerObj& category)
{
    // The tick is removed whatever the outcome.
    category.isSelect = 0;
    const QString kind = kindOf(category);
    if (!hasClean(kind, category.name)) {
        // The row keeps its text and is named as not cleaned.
        category.outcome = BrowerObj::Outcome::Untouched;
        category.failReason = QStringLiteral("this program does not clean it");
        return;
    }
    // Each check runs only while r is still ok, in order: acting as the user, the home and owner
    // check, the profile lock, then the clean itself; the first failure stops the rest.
    platform::FileSystemUser as(m_user.uid, m_user.gid);
    Result r;
    if (!as.ok())
        r.fail(QStringLiteral("cannot act as the user"));
    if (r.ok) {
        const QString refused = refusalFor(category);
        if (!refused.isEmpty())
            r.fail(refused);
    }
    if (r.ok && browserHoldsProfile(category))
        r.fail(QStringLiteral("the browser is still running"));
    if (r.ok)
        r = cleanWith(category);

    // A failure shows "Failed" and is logged with the browser and category names.
    if (!r.ok) {
        platform::log(QStringLiteral("%1 %2: not cleaned: %3")
                          .arg(category.parObj ? category.parObj->name : QString(), category.name, r.error));
        category.size = kFailedText;
        category.outcome = BrowerObj::Outcome::Failed;
        category.failReason = r.error;
        return;
    }
    if (!r.noProfile.isEmpty()) {
        category.size = kNoProfileText;
        category.outcome = BrowerObj::Outcome::NoProfile;
        category.failReason = r.noProfile;
        return;
    }
    // Success zeroes the row, e.g. Chrome History as "0 Item" and Opera Caches as a zero size;
    // found tells Cleaned from NothingFound, so a Firefox Session with none of its files present
    // ends as NothingFound.
    category.size = cleanedAsCount(kind, category.name) ? countText(0) : sizeText(0);
    category.outcome = r.found ? BrowerObj::Outcome::Cleaned : BrowerObj::Outcome::NothingFound;
    category.failReason = r.found ? QString() : QStringLiteral("nothing found to clean");
}
