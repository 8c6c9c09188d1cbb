/*
 * Keeps the three font names from the settings file in one process-wide object and turns a name
 * into a QFont at a pixel size. FontNames::shared() creates that object on first use, and on every
 * call it checks whether the layout prefix changed. When it has, it drops all watched paths,
 * watches the settings file's folder and reads the file again. The watcher's signals call
 * reload(), which rereads the names and puts the file back on the watch list when a replacement
 * has dropped it. The FontCache statics read or overwrite those names, and fontNamed turns a name
 * into a font.
 */
#include "Comm/FontCache.h"

#include "platform/Layout.h"
#include "platform/SettingsFile.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QGuiApplication>

#include <algorithm>

namespace {

// Changes when the file is rewritten or replaced.
qint64 stampOf(const QFileInfo& info)
{
    // Mixes the modification time with the size shifted up by 40 bits, so a rewrite that keeps the
    // same millisecond time but changes the size still gives a new stamp; -1 marks a missing file.
    return info.exists() ? info.lastModified().toMSecsSinceEpoch() ^ (info.size() << 40) : -1;
}

// The process-wide holder of the three names, the watcher, and the path and stamp of the last
// read; as a QObject its watcher lambdas run on its own thread.
class FontNames : public QObject
{
public:
    QString light, regular, bold;

    static FontNames& shared()
    {
        // Created once and never deleted, so the watcher lives until the process ends;
        // followLayout() runs on every call, so a layout switch is noticed at the next font
        // request.
        static FontNames* names = new FontNames;
        names->followLayout();
        return *names;
    }

    void reload()
    {
        // A file that is missing or cannot be read leaves all three names empty, and fontNamed
        // then falls back to the application font.
        const auto dict = platform::SettingsFile(m_path).read();
        light = dict ? dict->value(QStringLiteral("FontLight")).toString() : QString();
        regular = dict ? dict->value(QStringLiteral("FontRegular")).toString() : QString();
        bold = dict ? dict->value(QStringLiteral("FontBold")).toString() : QString();
        const QFileInfo info(m_path);
        // Kept so that the folder's change signal can tell whether this file changed and not some
        // other file in the folder.
        m_stamp = stampOf(info);
        // A rename over the file drops it from the watch list; watch the new one.
        if (info.exists() && !m_watcher->files().contains(m_path))
            m_watcher->addPath(m_path);
    }

private:
    FontNames()
    {
        // Moved to the application's thread so the watcher's signals are handled there even when
        // shared() is first called from a worker; with no application yet it stays on the creating
        // thread.
        if (auto* app = QCoreApplication::instance())
            moveToThread(app->thread());
        m_watcher = new QFileSystemWatcher(this);
        connect(m_watcher, &QFileSystemWatcher::fileChanged, this, [this] { reload(); });
        // The folder changes for every file in it; read again only when ours did.
        connect(m_watcher, &QFileSystemWatcher::directoryChanged, this, [this] {
            const QFileInfo info(m_path);
            const qint64 stamp = stampOf(info);
            // Also rereads when the file has left the watch list, so that reload() can add it
            // back.
            if (stamp != m_stamp || !m_watcher->files().contains(m_path))
                reload();
        });
    }

    // Tests and the launcher switch layouts; the settings file moves with them.
    void followLayout()
    {
        const QString prefix = platform::Layout::current().prefix();
        // An empty m_path means the first call, which always has to set up, even when the prefix
        // matches.
        if (prefix == m_prefix && !m_path.isEmpty())
            return;
        m_prefix = prefix;
        // Everything watched for the old layout is dropped, so only the new folder and file raise
        // signals.
        if (!m_watcher->files().isEmpty())
            m_watcher->removePaths(m_watcher->files());
        if (!m_watcher->directories().isEmpty())
            m_watcher->removePaths(m_watcher->directories());
        m_path = platform::SettingsFile::shared().path();
        const QString folder = QFileInfo(m_path).absolutePath();
        // The folder is watched only if it exists; reload() adds the file once it exists, but the
        // folder is added only at a later layout switch.
        if (QFileInfo::exists(folder))
            m_watcher->addPath(folder);
        reload();
    }

    QFileSystemWatcher* m_watcher = nullptr;
    QString m_prefix;
    QString m_path;
    qint64 m_stamp = -1;
};

const QStringList& weightWords()
{
    static const QStringList words{QStringLiteral("Thin"),   QStringLiteral("Light"),  QStringLiteral("Regular"),
                                   QStringLiteral("Medium"), QStringLiteral("Semibold"), QStringLiteral("Bold"),
                                   QStringLiteral("Black")};
    return words;
}

QFont::Weight weightOfWord(const QString& word)
{
    // Index-aligned with weightWords(), seven entries in the same order; a word not in that list
    // gives Normal.
    static const QFont::Weight weights[] = {QFont::Thin,   QFont::Light,    QFont::Normal, QFont::Medium,
                                            QFont::DemiBold, QFont::Bold, QFont::Black};
    const int i = weightWords().indexOf(word);
    return i < 0 ? QFont::Normal : weights[i];
}

void setSize(QFont& font, qreal size)
{
    // Rounded to whole pixels and never below 1: 0.4 becomes 1, and 12.6 becomes 13.
    font.setPixelSize(std::max(1, qRound(size)));
}

// Tries the whole name as an installed family, keeping QFont's default weight. Next it splits the
// name at its last space when the last word is a weight word and the rest is a family. Otherwise
// it uses the application font at `wanted`.
QFont fontNamed(const QString& name, qreal size, QFont::Weight wanted)
{
    if (!name.isEmpty()) {
        if (QFontDatabase::hasFamily(name)) {
            QFont font(name);
            setSize(font, size);
            return font;
        }
        // Names like "Lato Bold" are a family and a weight, not a family.
        const int space = name.lastIndexOf(' ');
        // space > 0 skips a name whose only space comes first, which would leave an empty family.
        if (space > 0) {
            const QString family = name.left(space);
            const QString word = name.mid(space + 1);
            if (weightWords().contains(word) && QFontDatabase::hasFamily(family)) {
                QFont font(family);
                setSize(font, size);
                font.setWeight(weightOfWord(word));
                return font;
            }
        }
    }
    QFont font = QGuiApplication::font();
    setSize(font, size);
    font.setWeight(wanted);
    return font;
}

}  // namespace

// Each call builds a new QFont from the cached names; only the names are kept, never the fonts.
QFont FontCache::lightFont(qreal size)
{
    return fontNamed(FontNames::shared().light, size, QFont::Light);
}

QFont FontCache::regularFont(qreal size)
{
    return fontNamed(FontNames::shared().regular, size, QFont::Normal);
}

QFont FontCache::boldFont(qreal size)
{
    return fontNamed(FontNames::shared().bold, size, QFont::Bold);
}

QString FontCache::lightFontName()
{
    return FontNames::shared().light;
}

QString FontCache::regularFontName()
{
    return FontNames::shared().regular;
}

QString FontCache::boldFontName()
{
    return FontNames::shared().bold;
}

void FontCache::reload()
{
    FontNames::shared().reload();
}

// Changes only the names held in memory; a later change to the file, or reload(), replaces them
// with what the file holds.
void FontCache::useNames(const QString& light, const QString& regular, const QString& bold)
{
    FontNames& names = FontNames::shared();
    names.light = light;
    names.regular = regular;
    names.bold = bold;
}

QFont FontCache::inPixels(QFont font, qreal size)
{
    setSize(font, size);
    return font;
}

int FontCache::accentOverhang(const QFont& font)
{
    const QFontMetrics metrics(font);
    const QRect ink = metrics.boundingRect(QStringLiteral("\u00c4\u00c5\u00c9\u00ca\u00d6\u0170\u01fa"));
    // ink.top() is negative above the baseline: an ink top of -17 with an ascent of 14 gives 3
    // pixels, and ink that stays within the ascent gives 0.
    return std::max(0, -ink.top() - metrics.ascent());
}
