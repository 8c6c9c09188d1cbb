/*
 * Feeds a table view with one row per record from a list owned by the caller, reading every cell
 * straight from the records on each request instead of keeping copies. The caller hands in a
 * pointer to that list and two callbacks: one says whether a record is ticked, the other starts a
 * size measurement the first time a size cell is painted. sizeChanged repaints that one cell once
 * the measurement lands. Icons are looked up once per record and stored on the record. The model
 * keeps no rows of its own, so any change to the list must be followed by reload so that views
 * re-read the row count and every cell.
 */
#include "uninstall/UninstallTableModel.h"

#include "Main/Tools/ImageTextCell.h"
#include "platform/ImageStore.h"

#include <QColor>
#include <QFileInfo>
#include <QIcon>
#include <QStandardPaths>

UninstallTableModel::UninstallTableModel(QObject* parent) : QAbstractTableModel(parent) {}

void UninstallTableModel::setNameTitle(const QString& title)
{
    m_nameTitle = title;
    // Only the name column's title depends on this text, so only that section is announced;
    // without the signal a view would go on showing the old title.
    emit headerDataChanged(Qt::Horizontal, AppName, AppName);
}

int UninstallTableModel::rowCount(const QModelIndex& parent) const
{
    // Until a list is handed in the table has no rows. A valid parent would mean children of a
    // row, and a flat table has none.
    return parent.isValid() || !m_shown ? 0 : static_cast<int>(m_shown->size());
}

int UninstallTableModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

// The result is stored on the record itself, so a later call for the same record returns at once;
// that is why the record is taken by non-const reference.
QPixmap UninstallTableModel::iconOf(AMAppItem& item)
{
    if (!item.image.isNull())
        return item.image;
    QPixmap pixmap;
    // A leading slash marks an absolute file, which is loaded directly at 32 by 32.
    if (item.iconName.startsWith('/')) {
        pixmap = QIcon(item.iconName).pixmap(32, 32);
    } else if (!item.iconName.isEmpty()) {
        pixmap = QIcon::fromTheme(item.iconName).pixmap(32, 32);
        // The desktop finds a name the theme lacks in the pixmaps folder, with
        // or without its extension; the name's own dots are no extension.
        for (const QString& folder : pixmapFolders()) {
            // A theme icon already found ends the search before any folder is tried. A name with a
            // slash inside is a relative path and is never looked up in the folders.
            if (!pixmap.isNull() || item.iconName.contains('/'))
                break;
            // Each extension is tried before the bare name. For "mini.xterm" the files tried are
            // mini.xterm.png, mini.xterm.svg and mini.xterm.xpm, then mini.xterm itself; the first
            // one that loads wins.
            for (const char* ext : {".png", ".svg", ".xpm", ""}) {
                const QString file = folder + '/' + item.iconName + QLatin1String(ext);
                if (QFileInfo(file).isFile())
                    pixmap = QIcon(file).pixmap(32, 32);
                if (!pixmap.isNull())
                    break;
            }
        }
    }
    // The theme may lack the icon: a generic application, not the trash
    // picture the row's remove button already shows.
    if (pixmap.isNull())
        pixmap = QIcon::fromTheme(QStringLiteral("application-x-executable")).pixmap(32, 32);
    // The last fallback is the program's own bundled image.
    if (pixmap.isNull())
        pixmap = platform::imageNamed(QStringLiteral("ic_app"), QSize(32, 32));
    // A null result is stored too, so a record whose every lookup failed is looked up again on its
    // next call.
    item.image = pixmap;
    return pixmap;
}

QStringList& UninstallTableModel::pixmapFolders()
{
    // Built once, on the first call, from the standard data locations with /pixmaps appended to
    // each; /usr/share/pixmaps is added only when the locations did not already yield it. A
    // reference is returned, so a caller can change the list for the rest of the process.
    static QStringList folders = [] {
        QStringList f;
        for (const QString& data : QStandardPaths::standardLocations(QStandardPaths::GenericDataLocation))
            f << data + QStringLiteral("/pixmaps");
        if (!f.contains(QStringLiteral("/usr/share/pixmaps")))
            f << QStringLiteral("/usr/share/pixmaps");
        return f;
    }();
    return folders;
}

QVariant UninstallTableModel::data(const QModelIndex& index, int role) const
{
    // Between a change of the list and the reload that follows it, a view may ask for rows past
    // its end; these get an empty value.
    if (!m_shown || !index.isValid() || index.row() >= m_shown->size())
        return {};
    const AMAppItemPtr& item = m_shown->at(index.row());
    switch (index.column()) {
    case CheckBox:
        // The tick is asked of the callback on every paint; with no callback set, every row reads
        // as unticked.
        if (role == Qt::DecorationRole)
            return platform::imageNamed(m_isTicked && m_isTicked(item.get()) ? QStringLiteral("checkbox_yes")
                                                                           : QStringLiteral("checkbox_no"));
        // The picture draws the tick; a screen reader hears it with the program's name.
        if (role == Qt::CheckStateRole)
            return m_isTicked && m_isTicked(item.get()) ? Qt::Checked : Qt::Unchecked;
        if (role == Qt::AccessibleTextRole)
            return item->name;
        break;
    case AppName:
        if (role == Qt::DisplayRole)
            return item->name;
        if (role == ImageTextCell::SecondaryTextRole)
            return item->bundleID.isEmpty() ? QVariant() : QVariant(item->bundleID);
        if (role == Qt::DecorationRole)
            return iconOf(*item);
        if (role == Qt::ToolTipRole)  // a path is not ours: never read as markup
            return QStringLiteral("<p style=\"white-space:pre-wrap\">%1</p>").arg(item->path.toHtmlEscaped());
        break;
    case Version:
        if (role == Qt::DisplayRole)
            return item->bundleVersion;
        // A tool tip is given only when there is a version, so an empty cell shows no empty
        // bubble.
        if (role == Qt::ToolTipRole && !item->bundleVersion.isEmpty())
            return QStringLiteral("<p style=\"white-space:pre-wrap\">%1</p>").arg(item->bundleVersion.toHtmlEscaped());
        if (role == Qt::ForegroundRole)
            return QColor::fromRgbF(1, 1, 1, 0.6f);
        break;
    case Size:
        if (role == Qt::DisplayRole) {
            // The first paint of a size cell asks for a measurement. The record's flag, set by the
            // callback's receiver, stops later paints from asking again; meanwhile the cell shows
            // whatever size text the record holds.
            if (!item->bIsGetSize && m_sizeNeeded)
                m_sizeNeeded(item);
            return item->size;
        }
        if (role == Qt::ForegroundRole)
            return QColor(249, 249, 255);
        break;
    case Trash:
        if (role == Qt::AccessibleTextRole)
            return QStringLiteral("Uninstall %1").arg(item->name);
        if (role == Qt::DecorationRole)
            return platform::imageNamed(index.row() == m_highlightedRow ? QStringLiteral("ic_trash_hover")
                                                                         : QStringLiteral("ic_trash"));
        break;
    default:
        break;
    }
    return {};
}

Qt::ItemFlags UninstallTableModel::flags(const QModelIndex& index) const
{
    const Qt::ItemFlags flags = QAbstractTableModel::flags(index);
    // Only tick-box cells are flagged user-checkable, which lets the state given for
    // CheckStateRole be read as a check box.
    return index.isValid() && index.column() == CheckBox ? flags | Qt::ItemIsUserCheckable : flags;
}

QVariant UninstallTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // Only horizontal display text is answered.
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    switch (section) {
    case AppName: return m_nameTitle;
    case Version: return QStringLiteral("Version");
    case Size: return QStringLiteral("Size");
    // The tick-box and trash columns have empty titles.
    default: return QString();
    }
}

void UninstallTableModel::reload()
{
    // The reset is an empty pair because the list has already changed in place; it makes views
    // drop every cached row and re-read rowCount and all cells.
    beginResetModel();
    endResetModel();
}

void UninstallTableModel::sizeChanged(const AMAppItemPtr& item)
{
    if (!m_shown)
        return;
    // The record is found by pointer. A record that is no longer shown, for instance filtered out
    // by a search while it was being measured, gets no signal.
    const qsizetype row = m_shown->indexOf(item);
    if (row >= 0)
        emit dataChanged(index(int(row), Size), index(int(row), Size));
}
