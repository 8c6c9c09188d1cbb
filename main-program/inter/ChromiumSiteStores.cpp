/*
 * Measures, and on request removes, what web sites keep in a Chromium profile, leaving extensions
 * and the browser's own pages in place. sweep walks the profile's stores in a fixed order and
 * gathers one Sweep: the site origins found, their bytes, and failures. The LevelDB stores go
 * through sweepStore. It reads every entry and lets a store-specific planner pick the keys to
 * delete, the keys to add and the folders to remove. Only when removing does it write these in one
 * batch and compact; a measure opens an in-memory copy instead. IndexedDB and Cache Storage are
 * handled as folders, and storage buckets through the quota database.
 */
#include "inter/ChromiumSiteStores.h"

#include "inter/BrowserData.h"
#include "inter/ToGetDB.h"
#include "platform/FileSystemUser.h"
#include "platform/Log.h"
#include "platform/RemoveTree.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <leveldb/db.h>
#include <leveldb/env.h>
#include <leveldb/helpers/memenv.h>
#include <leveldb/write_batch.h>

#include <sys/stat.h>

#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace ChromiumSiteStores {

namespace {

// Schemes of web sites' origins. Everything else (extensions, the
// browser's own pages, anything not recognised) is kept.
bool siteScheme(const QString& scheme)
{
    // Only these four count as sites; anything else, including an empty scheme, is kept.
    return scheme == QLatin1String("http") || scheme == QLatin1String("https") || scheme == QLatin1String("file")
           || scheme == QLatin1String("ftp");
}

// "scheme://host[:port]" of an origin, a URL or a storage key
// ("https://a.example/^0https://b.example" names its first site).
QString originOf(const QString& text)
{
    // Text without "://", or starting with it, comes back unchanged and then has no scheme, so it
    // is never a site.
    const qsizetype sep = text.indexOf(QLatin1String("://"));
    if (sep <= 0)
        return text;
    const qsizetype end = text.indexOf('/', sep + 3);
    QString origin = end < 0 ? text : text.left(end);
    const qsizetype caret = origin.indexOf('^');
    return caret < 0 ? origin : origin.left(caret);
}

QString schemeOf(const QString& origin)
{
    const qsizetype sep = origin.indexOf(QLatin1String("://"));
    return sep < 0 ? QString() : origin.left(sep);
}

// A folder named after its origin: "https_host_443.indexeddb.leveldb",
// "chrome-extension_<id>_0".
QString originOfFolder(const QString& name)
{
    QString base = name;
    for (const char* suffix : {".indexeddb.leveldb", ".indexeddb.blob"})
        if (base.endsWith(QLatin1String(suffix)))
            base.chop(qsizetype(qstrlen(suffix)));
    const QStringList parts = base.split('_');
    if (parts.size() < 2)
        return base;
    if (parts.size() == 2)
        return parts.at(0) + QLatin1String("://") + parts.at(1);
    QString origin = parts.first() + QLatin1String("://") + parts.mid(1, parts.size() - 2).join('_');
    if (parts.last() != QLatin1String("0"))
        origin += ':' + parts.last();
    return origin;
}

bool isSite(const QString& origin) { return siteScheme(schemeOf(origin)); }

// leveldb compacts on a thread of its own: that thread takes the user's
// file-system rights too, so every file it writes in the profile is the
// user's.
class UserEnv : public leveldb::EnvWrapper
{
public:
    // Wraps the default environment and changes only where background work runs.
    UserEnv(uid_t uid, gid_t gid) : leveldb::EnvWrapper(leveldb::Env::Default()), m_uid(uid), m_gid(gid) {}
    void Schedule(void (*work)(void*), void* arg) override
    {
        const uid_t uid = m_uid;
        const gid_t gid = m_gid;
        // The lambda copies the ids, the work and its argument, so the thread never reads this
        // environment; the FileSystemUser lives for the whole task.
        std::thread([=] {
            platform::FileSystemUser as(uid, gid);
            work(arg);
        }).detach();
    }

private:
    uid_t m_uid;
    gid_t m_gid;
};

using Entries = std::vector<std::pair<std::string, std::string>>;

// drop and put are applied in one batch; folders are paths under the store's root.
struct Plan
{
    std::vector<std::string> drop;
    std::vector<std::pair<std::string, std::string>> put;
    QStringList folders;  // removed whole with the keys that name them
};

QString text(const std::string& s) { return QString::fromUtf8(s.data(), qsizetype(s.size())); }

// A dropped entry counts as the length of its key plus its value.
void dropFor(Plan& plan, Sweep& s, const std::pair<std::string, std::string>& entry, const QString& origin)
{
    plan.drop.push_back(entry.first);
    s.origins.insert(origin);
    s.bytes += int64_t(entry.first.size() + entry.second.size());
}

// Local Storage: "META:<origin>", "METAACCESS:<origin>", "_<origin>\0<key>".
Plan planLocalStorage(const Entries& entries, Sweep& s)
{
    Plan plan;
    for (const auto& e : entries) {
        const std::string& k = e.first;
        QString origin;
        // "META:" cannot match "METAACCESS:" (its fifth character is 'A'), so the order of tests
        // does not matter. For "_" keys the origin runs up to the NUL, or to the end. Other keys
        // leave the origin empty and are kept.
        if (k.rfind("META:", 0) == 0)
            origin = text(k.substr(5));
        else if (k.rfind("METAACCESS:", 0) == 0)
            origin = text(k.substr(11));
        else if (!k.empty() && k[0] == '_')
            origin = text(k.substr(1, k.find('\0') == std::string::npos ? std::string::npos : k.find('\0') - 1));
        origin = originOf(origin);
        if (isSite(origin))
            dropFor(plan, s, e, origin);
    }
    return plan;
}

// Session Storage: "namespace-<36-character id>-<origin>" names a map,
// "map-<number>-<key>" holds its values; a map may be shared by namespaces.
Plan planSessionStorage(const Entries& entries, Sweep& s)
{
    Plan plan;
    QSet<std::string> siteMaps, keptMaps;
    QHash<std::string, QString> mapOrigin;
    for (const auto& e : entries) {
        const std::string& k = e.first;
        // 10 is the length of "namespace-" and 37 is the id with its closing '-'; shorter keys are
        // skipped.
        if (k.rfind("namespace-", 0) != 0 || k.size() < 10 + 37)
            continue;
        const QString origin = originOf(text(k.substr(10 + 37)));
        if (isSite(origin)) {
            dropFor(plan, s, e, origin);
            // A namespace's value is the id of its map.
            siteMaps.insert(e.second);
            mapOrigin.insert(e.second, origin);
        } else {
            keptMaps.insert(e.second);
        }
    }
    for (const auto& e : entries) {
        const std::string& k = e.first;
        if (k.rfind("map-", 0) != 0)
            continue;
        // The id is the text between "map-" and the next '-'.
        const std::string id = k.substr(4, k.find('-', 4) - 4);
        // A map is dropped only when every namespace using it is a site; a map shared with a kept
        // namespace stays whole. Its bytes go to the last site origin seen for it.
        if (siteMaps.contains(id) && !keptMaps.contains(id))
            dropFor(plan, s, e, mapOrigin.value(id));
    }
    return plan;
}

// A protocol-buffer record's field 2, the resource's address.
QString resourceUrl(const std::string& value)
{
    size_t i = 0;
    // Reads a little-endian base-128 number and fails when the bytes run out or the shifts pass 64
    // bits.
    auto varint = [&](uint64_t& out) {
        out = 0;
        for (int shift = 0; i < value.size() && shift < 64; shift += 7) {
            const auto b = uint8_t(value[i++]);
            out |= uint64_t(b & 0x7f) << shift;
            if (!(b & 0x80))
                return true;
        }
        return false;
    };
    while (i < value.size()) {
        uint64_t tag = 0, n = 0;
        if (!varint(tag))
            return {};
        // The low three bits are the wire type: 0 is a varint, 2 a length-prefixed run, 1 and 5
        // fixed runs of 8 and 4 bytes, and any other type gives up. A tag byte 0x12 is field 2
        // (0x12 >> 3) of type 2 (0x12 & 7), whose bytes are returned.
        switch (tag & 7) {
        case 0:
            if (!varint(n))
                return {};
            break;
        case 2:
            // A length past the end of the record gives empty rather than reading beyond it.
            if (!varint(n) || n > value.size() - i)
                return {};
            if ((tag >> 3) == 2)
                return text(value.substr(i, n));
            i += n;
            break;
        case 1: i += 8; break;
        case 5: i += 4; break;
        default: return {};
        }
    }
    return {};
}

// Service workers: registrations "REG:<origin>/\0<id>" with their lookups
// and user data, and their scripts "RES:<version>\0<resource>", whose bodies
// the browser purges at its next start once listed as "PRES:<resource>".
Plan planServiceWorkers(const Entries& entries, Sweep& s)
{
    Plan plan;
    QHash<std::string, QString> siteRegs;
    // This first pass maps each registration id to its site origin, because the user-data keys
    // carry only the id.
    for (const auto& e : entries) {
        const std::string& k = e.first;
        if (k.rfind("REG:", 0) != 0)
            continue;
        const size_t nul = k.find('\0');
        const QString origin = originOf(text(k.substr(4, nul == std::string::npos ? std::string::npos : nul - 4)));
        if (isSite(origin) && nul != std::string::npos)
            siteRegs.insert(k.substr(nul + 1), origin);
    }
    for (const auto& e : entries) {
        const std::string& k = e.first;
        QString origin;
        if (k.rfind("REG:", 0) == 0 || k.rfind("INITDATA_UNIQUE_ORIGIN:", 0) == 0) {
            // These keys hold the origin between the first ':' and the NUL.
            const size_t from = k.find(':') + 1;
            const size_t nul = k.find('\0');
            origin = originOf(text(k.substr(from, nul == std::string::npos ? std::string::npos : nul - from)));
        } else if (k.rfind("REGID_TO_ORIGIN:", 0) == 0) {
            origin = originOf(text(e.second));
        } else if (k.rfind("REG_USER_DATA:", 0) == 0) {
            // 14 is the length of "REG_USER_DATA:"; the id runs up to the NUL.
            origin = siteRegs.value(k.substr(14, k.find('\0') - 14));
        } else if (k.rfind("REG_HAS_USER_DATA:", 0) == 0) {
            const size_t nul = k.find('\0');
            origin = nul == std::string::npos ? QString() : siteRegs.value(k.substr(nul + 1));
        } else if (k.rfind("RES:", 0) == 0) {
            origin = originOf(resourceUrl(e.second));
            const size_t nul = k.find('\0');
            // The added key's value is empty; the "RES:" entry itself is dropped just below.
            if (isSite(origin) && nul != std::string::npos)
                plan.put.emplace_back("PRES:" + k.substr(nul + 1), std::string());
        }
        if (isSite(origin))
            dropFor(plan, s, e, origin);
    }
    return plan;
}

// File systems: "ORIGIN:<origin folder name>" names the folder of its files.
Plan planFileSystems(const QString& root, const Entries& entries, Sweep& s)
{
    Plan plan;
    for (const auto& e : entries) {
        if (e.first.rfind("ORIGIN:", 0) != 0)
            continue;
        // 7 is the length of "ORIGIN:"; the key names a folder-style origin and the value names
        // the folder.
        const QString origin = originOfFolder(text(e.first.substr(7)));
        const QString folder = text(e.second);
        if (!isSite(origin))
            continue;
        dropFor(plan, s, e, origin);
        // Only a single plain name is joined to the root, so a removed folder is always a direct
        // child of "File System".
        if (!folder.isEmpty() && !folder.contains('/') && folder != QLatin1String(".") && folder != QLatin1String(".."))
            plan.folders << QDir(root).filePath(folder);
    }
    return plan;
}

void sweepStore(const QString& path, bool remove, uid_t uid, gid_t gid, Sweep& s,
                const std::function<Plan(const Entries&, Sweep&)>& planner)
{
    // A folder without CURRENT is no LevelDB store and is skipped with no failure.
    if (!QFileInfo::exists(path + QLatin1String("/CURRENT")))
        return;
    // Opening a store writes to it: a measure opens a copy held in memory,
    // so the scan changes nothing and reads a store its browser holds.
    std::unique_ptr<leveldb::Env> memory;
    std::string opening = QFile::encodeName(path).toStdString();
    if (!remove) {
        memory.reset(leveldb::NewMemEnv(leveldb::Env::Default()));
        opening = "/store";
        bool copied = memory->CreateDir(opening).ok();
        const auto names = BrowserData::getAllFileWithPath(path);
        copied = copied && names.has_value();
        // Only regular files are copied, never LOCK, links or subfolders; the first failure makes
        // the whole store fail with one message.
        for (const QString& name : names.value_or(QStringList())) {
            const QString from = QDir(path).filePath(name);
            struct stat st{};
            if (name == QLatin1String("LOCK") || ::lstat(QFile::encodeName(from).constData(), &st) != 0 || !S_ISREG(st.st_mode))
                continue;
            QFile file(from);
            leveldb::WritableFile* to = nullptr;
            if (!copied || !file.open(QIODevice::ReadOnly)
                || !memory->NewWritableFile(opening + '/' + name.toStdString(), &to).ok()) {
                copied = false;
                continue;
            }
            const QByteArray bytes = file.readAll();
            copied = to->Append(leveldb::Slice(bytes.constData(), size_t(bytes.size()))).ok() && to->Close().ok();
            // The caller owns the file that leveldb hands out.
            delete to;
        }
        if (!copied) {
            s.fail(QStringLiteral("%1 cannot be read").arg(path));
            return;
        }
    }
    // When removing, the store is opened in place, and create_if_missing stays false so a store
    // that has vanished is not made anew.
    UserEnv env(uid, gid);
    leveldb::Options options;
    options.env = memory ? memory.get() : static_cast<leveldb::Env*>(&env);
    options.create_if_missing = false;
    leveldb::DB* raw = nullptr;
    const leveldb::Status opened = leveldb::DB::Open(options, opening, &raw);
    if (!opened.ok()) {
        s.fail(QStringLiteral("%1 cannot be opened: %2").arg(path, QString::fromStdString(opened.ToString())));
        return;
    }
    // Declared after both environments, so the database closes before they are destroyed.
    const std::unique_ptr<leveldb::DB> db(raw);
    Entries entries;
    {
        // Every entry is read first, because the planners make two passes and decide before
        // anything is written.
        const std::unique_ptr<leveldb::Iterator> it(db->NewIterator(leveldb::ReadOptions()));
        for (it->SeekToFirst(); it->Valid(); it->Next())
            entries.emplace_back(it->key().ToString(), it->value().ToString());
        if (!it->status().ok()) {
            s.fail(QStringLiteral("%1 cannot be read: %2").arg(path, QString::fromStdString(it->status().ToString())));
            return;
        }
    }
    // The planner fills a fresh Sweep, and only its origins and bytes are merged.
    Sweep here;
    const Plan plan = planner(entries, here);
    s.origins.unite(here.origins);
    s.bytes += here.bytes;
    // Folder sizes count in a measure too.
    for (const QString& folder : plan.folders)
        s.bytes += BrowserData::fileSizeWithPath(folder);
    // A measure stops here, and so does a removal with nothing to delete.
    if (!remove || plan.drop.empty())
        return;
    leveldb::WriteBatch batch;
    for (const std::string& k : plan.drop)
        batch.Delete(k);
    for (const auto& [k, v] : plan.put)
        batch.Put(k, v);
    leveldb::WriteOptions sync;
    // A synced write is on disk before the compaction and folder removal follow.
    sync.sync = true;
    const leveldb::Status written = db->Write(sync, &batch);
    if (!written.ok()) {
        s.fail(QStringLiteral("%1 cannot be written: %2").arg(path, QString::fromStdString(written.ToString())));
        return;
    }
    // Rewrites every table and the log without the deleted values.
    db->CompactRange(nullptr, nullptr);
    // Folders go only after the batch is written, so a failed write leaves each folder together
    // with its key.
    for (const QString& folder : plan.folders)
        if (!platform::removeTree(folder))
            s.fail(QStringLiteral("%1 cannot be removed").arg(folder));
}

// Entries of `folder` named after a site's origin, removed whole.
void sweepOriginFolders(const QString& folder, bool remove, Sweep& s)
{
    // A missing or unreadable folder contributes nothing.
    const auto names = BrowserData::getAllFileWithPath(folder);
    if (!names)
        return;
    for (const QString& name : *names) {
        const QString origin = originOfFolder(name);
        if (!isSite(origin))
            continue;
        const QString path = QDir(folder).filePath(name);
        s.origins.insert(origin);
        s.bytes += BrowserData::fileSizeWithPath(path);
        if (remove && !platform::removeTree(path))
            s.fail(QStringLiteral("%1 cannot be removed").arg(path));
    }
}

// The Cache API's folders, each holding its origin in its index.
void sweepCacheStorage(const QString& folder, bool remove, Sweep& s)
{
    const auto names = BrowserData::getAllFileWithPath(folder);
    if (!names)
        return;
    for (const QString& name : *names) {
        const QString path = QDir(folder).filePath(name);
        // Folders without an index are skipped; at most the first MiB of the index is read.
        QFile index(QDir(path).filePath(QStringLiteral("index.txt")));
        if (!index.open(QIODevice::ReadOnly))
            continue;
        const QByteArray bytes = index.read(1 << 20);
        const qsizetype at = bytes.indexOf("://");
        // Any mention of an extension keeps the whole folder.
        if (at < 0 || bytes.contains("chrome-extension://"))
            continue;
        // Walks back over letters to the start of the scheme; the origin is taken from up to 300
        // bytes, cut at the first NUL.
        qsizetype from = at;
        while (from > 0 && QChar(bytes[from - 1]).isLetter())
            --from;
        const QString origin = originOf(QString::fromUtf8(bytes.mid(from, 300)).section(QChar(0), 0, 0));
        s.origins.insert(origin);
        s.bytes += BrowserData::fileSizeWithPath(path);
        if (remove && !platform::removeTree(path))
            s.fail(QStringLiteral("%1 cannot be removed").arg(path));
    }
}

// Storage buckets: the quota database lists each bucket with its storage
// key; a site's bucket folder goes with its row.
void sweepBuckets(const QString& folder, bool remove, Sweep& s)
{
    const QString db = QDir(folder).filePath(QStringLiteral("QuotaManager"));
    if (!QFileInfo::exists(db))
        return;
    // Each row is "id storage_key"; everything after the first space is the key.
    const auto rows = ToGetDB::column(db, {QStringLiteral("buckets")},
                                      QStringLiteral("SELECT id || ' ' || storage_key FROM buckets"));
    if (!rows) {
        s.fail(QStringLiteral("%1 cannot be read").arg(db));
        return;
    }
    QStringList ids;
    for (const QString& row : *rows) {
        const QString id = row.section(' ', 0, 0);
        const QString origin = originOf(row.section(' ', 1));
        if (!isSite(origin))
            continue;
        ids << id;
        s.origins.insert(origin);
        s.bytes += BrowserData::fileSizeWithPath(QDir(folder).filePath(id));
    }
    if (!remove || ids.isEmpty())
        return;
    // The chosen ids reach the statement as the temporary table it reads, and each row's id is
    // compared as text.
    const DbResult r = ToGetDB::run(db, {{{QStringLiteral("buckets")},
                                          QStringLiteral("DELETE FROM buckets WHERE CAST(id AS TEXT) IN "
                                                         "(SELECT v FROM temp.ids)")}},
                                    {{QStringLiteral("ids"), ids}});
    if (!r.ok) {
        s.fail(r.error);
        return;
    }
    // The rows are deleted first; after that, a folder is removed only for an id that reads as a
    // number.
    for (const QString& id : std::as_const(ids)) {
        bool number = false;
        id.toLongLong(&number);
        const QString path = QDir(folder).filePath(id);
        if (number && !platform::removeTree(path))
            s.fail(QStringLiteral("%1 cannot be removed").arg(path));
    }
}

}  // namespace

Sweep sweep(const QString& profile, bool remove, uid_t uid, gid_t gid)
{
    Sweep s;
    // An empty profile path gives an empty result with no failures.
    if (profile.isEmpty())
        return s;
    const QDir p(profile);
    sweepStore(p.filePath(QStringLiteral("Local Storage/leveldb")), remove, uid, gid, s, planLocalStorage);
    sweepStore(p.filePath(QStringLiteral("Session Storage")), remove, uid, gid, s, planSessionStorage);
    sweepStore(p.filePath(QStringLiteral("Service Worker/Database")), remove, uid, gid, s, planServiceWorkers);
    const QString fileSystems = p.filePath(QStringLiteral("File System"));
    // The File System planner also needs the folder above the store, where the origins' folders
    // live.
    sweepStore(fileSystems + QLatin1String("/Origins"), remove, uid, gid, s,
               [&](const Entries& e, Sweep& here) { return planFileSystems(fileSystems, e, here); });
    // IndexedDB keeps one folder per origin, named the way originOfFolder reads it.
    sweepOriginFolders(p.filePath(QStringLiteral("IndexedDB")), remove, s);
    sweepCacheStorage(p.filePath(QStringLiteral("Service Worker/CacheStorage")), remove, s);
    sweepBuckets(p.filePath(QStringLiteral("WebStorage")), remove, s);
    return s;
}

}  // namespace ChromiumSiteStores
