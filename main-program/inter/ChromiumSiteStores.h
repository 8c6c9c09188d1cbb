#pragma once
#include <QSet>
#include <QString>

#include <sys/types.h>

#include <cstdint>

// What web sites (http, https, file and ftp origins) stored for themselves in
// a Chromium-based profile (local and session storage, IndexedDB, service
// workers, file systems, storage buckets), told apart from what the browser's
// extensions and its own pages keep in the same stores: an extension's
// storage is its own data (a vault, notes) and stays.
// The leveldb stores are keyed by origin; their site keys are deleted and the
// store compacted, so no deleted value stays readable in its files.
//
// Works with the calling thread's file-system rights; leveldb's own
// background work runs with the same user's rights.
namespace ChromiumSiteStores {

struct Sweep
{
    bool ok = true;
    QString error;
    // The sites' origins ("scheme://host[:port]") that had data here.
    QSet<QString> origins;
    // Bytes of what goes: whole folders, and the keys and values of the stores.
    int64_t bytes = 0;
    void fail(const QString& why)
    {
        if (ok)
            error = why;
        ok = false;
    }
};

// Measures (`remove` false) or removes what sites stored in `profile`, as
// `uid`/`gid` (the owner of what leveldb writes).
Sweep sweep(const QString& profile, bool remove, uid_t uid, gid_t gid);

}  // namespace ChromiumSiteStores
