/*
 * Shows FileEraserList's items as six columns for the table view, reading the list through a const
 * pointer. Each role is answered column by column: text and plain tool tips for names and paths,
 * and pictures for the tick and the magnifier. Those two also give a check state and spoken text
 * for assistive technology, and the path and size get dimmed colours. The model holds no rows of
 * its own, so reload() resets it whenever the list has been changed.
 */
#include "Main/FileEraser/FileEraserTableModel.h"

#include "ToolCon/DarkLook.h"

#include "Main/Tools/ListIcons.h"
#include "platform/ImageStore.h"

#include <QColor>

FileEraserTableModel::FileEraserTableModel(const FileEraserList* list, QObject* parent)
    : QAbstractTableModel(parent), m_list(list)
{
}

int FileEraserTableModel::rowCount(const QModelIndex& parent) const
{
    // A flat table: only the invisible root has children.
    return parent.isValid() ? 0 : static_cast<int>(m_list->valueArr.size());
}

int FileEraserTableModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QString FileEraserTableModel::sizeText(const FileObj& item)
{
    // Folders show "--" instead of a size; a file's size is cast to unsigned before it is
    // formatted.
    return item.isDir ? QStringLiteral("--") : FileEraserList::byteToSizeWithByte(static_cast<uint64_t>(item.size));
}

QVariant FileEraserTableModel::data(const QModelIndex& index, int role) const
{
    // Also turns away a row beyond the list's current size.
    if (!index.isValid() || index.row() >= m_list->valueArr.size())
        return {};
    const FileObj& item = *m_list->valueArr.at(index.row());
    const int column = index.column();
    switch (role) {
    case Qt::DisplayRole:
        switch (column) {
        case Name: return item.name;
        case Path: return item.url;
        case Size: return sizeText(item);
        case Type: return item.type;
        default: return {};
        }
    case Qt::ToolTipRole:
        // Names are the user's: shown as they stand, never as markup.
        switch (column) {
        case Name: return DarkLook::plainToolTip(item.name);
        case Path: return DarkLook::plainToolTip(item.url);
        // Folders have no size tool tip.
        case Size: return item.isDir ? QVariant() : QVariant(sizeText(item));
        case Type: return item.type;
        default: return {};
        }
    case Qt::DecorationRole:
        if (column == CheckBox)
            return platform::iconNamed(item.isSelect ? QStringLiteral("checkbox_yes") : QStringLiteral("checkbox_no"));
        if (column == Search)
            return platform::iconNamed(QStringLiteral("search"));
        if (column == Name)
            return item.icon.isNull() ? ListIcons::iconFor(item.url, item.isDir) : item.icon;
        return {};
    case Qt::CheckStateRole:
        // The picture draws the tick; the state is what a screen reader hears.
        if (column == CheckBox)
            return item.isSelect ? Qt::Checked : Qt::Unchecked;
        return {};
    case Qt::AccessibleTextRole:
        // The tick and the magnifier are heard with the item they act on.
        if (column == CheckBox)
            return item.name;
        if (column == Search)
            return QStringLiteral("Reveal %1 in Folder").arg(item.name);
        return {};
    case Qt::ForegroundRole:
        if (column == Name)
            return QColor(Qt::white);
        if (column == Path || column == Size)
            return QColor(255, 255, 255, 153);
        return {};
    default:
        return {};
    }
}

Qt::ItemFlags FileEraserTableModel::flags(const QModelIndex& index) const
{
    Qt::ItemFlags flags = QAbstractTableModel::flags(index);
    // Only the tick column is user-checkable.
    if (index.column() == CheckBox)
        flags |= Qt::ItemIsUserCheckable;
    return flags;
}

QVariant FileEraserTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    switch (section) {
    case Name: return QStringLiteral("Name");
    case Path: return QStringLiteral("Path");
    case Size: return QStringLiteral("Size");
    case Type: return QStringLiteral("Type");
    default: return QString();
    }
}

void FileEraserTableModel::reload()
{
    // An empty reset: the list was changed elsewhere, and the views read everything again from it.
    beginResetModel();
    endResetModel();
}
