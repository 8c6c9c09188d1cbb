/*
 * Presents a list of volumes owned elsewhere as a flat table, reading the chosen volume through a
 * pointer to the caller's selection. update() merges a fresh scan into that list in place: matched
 * entries keep their rows, vanished ones are removed and new ones appended. m_changedAt stamps
 * each row with the m_clock time it last moved or appeared, so changedRecently() can report rows
 * changed within kSettleMs. m_changedAt is sized only here and in update(), so edits to the list
 * made elsewhere leave it out of step with the rows.
 */
#include "WipeDisk/WipeVolumeTableModel.h"

#include "platform/ImageStore.h"

#include <QTextDocument>
#include <QColor>

WipeVolumeTableModel::WipeVolumeTableModel(QList<VolumeObjPtr>* volumes, const VolumeObjPtr* selected, QObject* parent)
    : QAbstractTableModel(parent), m_volumes(volumes), m_selected(selected)
{
    m_clock.start();
    // Each row starts stamped kSettleMs before the clock's start, so changedRecently() is false
    // for every row at first: elapsed 0 minus -kSettleMs gives exactly kSettleMs, which is not
    // below it.
    m_changedAt.fill(-kSettleMs, m_volumes->size());
}

void WipeVolumeTableModel::reload()
{
    // An empty list would give an invalid range ending at row -1, so no signal is sent.
    if (!m_volumes->isEmpty())
        emit dataChanged(index(0, 0), index(int(m_volumes->size()) - 1, ColumnCount - 1));
}

void WipeVolumeTableModel::markChanged(int from, int to)
{
    // `to` is exclusive; rows past m_changedAt's end are skipped.
    for (int row = from; row < to && row < m_changedAt.size(); ++row)
        m_changedAt[row] = m_clock.elapsed();
}

bool WipeVolumeTableModel::changedRecently(int row) const
{
    // Rows out of range count as unchanged.
    return row >= 0 && row < m_changedAt.size() && m_clock.elapsed() - m_changedAt.at(row) < kSettleMs;
}

void WipeVolumeTableModel::update(const QList<VolumeObjPtr>& found, const SameVolume& same)
{
    QList<VolumeObjPtr> fresh = found;
    // Gone volumes first, from the bottom up; the rows below each one move up
    // a place, so they count as changed under the pointer.
    for (int row = int(m_volumes->size()) - 1; row >= 0; --row) {
        const VolumeObjPtr old = m_volumes->at(row);
        qsizetype match = -1;
        // Each old row takes the first fresh volume `same` accepts, and that volume leaves
        // `fresh`, so one scan entry replaces at most one row; whatever remains afterwards is new.
        for (qsizetype i = 0; i < fresh.size() && match < 0; ++i)
            if (same(*old, *fresh.at(i)))
                match = i;
        if (match >= 0) {
            (*m_volumes)[row] = fresh.takeAt(match);
            continue;
        }
        beginRemoveRows({}, row, row);
        m_volumes->removeAt(row);
        m_changedAt.removeAt(row);
        endRemoveRows();
        markChanged(row, int(m_volumes->size()));
    }
    // One dataChanged over every remaining row repaints the replaced objects.
    reload();
    if (fresh.isEmpty())
        return;
    const int first = int(m_volumes->size());
    beginInsertRows({}, first, first + int(fresh.size()) - 1);
    m_volumes->append(fresh);
    // The new stamps come in as zero from resize and are set to now by markChanged just after.
    m_changedAt.resize(m_volumes->size());
    endInsertRows();
    markChanged(first, int(m_volumes->size()));
}

int WipeVolumeTableModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_volumes->size());
}

int WipeVolumeTableModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

Qt::ItemFlags WipeVolumeTableModel::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    const Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    // Only the CheckBox column can be checked.
    return index.column() == CheckBox ? flags | Qt::ItemIsUserCheckable : flags;
}

QVariant WipeVolumeTableModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= m_volumes->size())
        return {};
    const VolumeObj& v = *m_volumes->at(index.row());
    switch (role) {
    case Qt::DisplayRole:
        switch (index.column()) {
        case Name: return v.volumeName;
        case Type: return v.volumeType;
        case TotalSize: return QStringLiteral("%1 / %2").arg(v.volumeFreeSize, v.volumeTotalSize);
        case FreeSize: return v.volumeFreeSize;
        default: return {};
        }
    case Qt::ToolTipRole:
        // A label is the volume's own text: escaped, so markup in it is shown, not obeyed.
        return index.column() == Name
            ? QVariant(Qt::convertFromPlainText(QStringLiteral("%1 (%2)").arg(v.volumeName, v.volumePath)))
            : QVariant();
    case Qt::DecorationRole:
        if (index.column() == CheckBox) {
            // Chosen by path, not by object, so a volume replaced by update() stays chosen while
            // its path is the same; with no selection no row is chosen.
            const bool chosen = *m_selected && (*m_selected)->volumePath == v.volumePath;
            return platform::iconNamed(chosen ? QStringLiteral("radiobutton_sel") : QStringLiteral("radiobutton_no"));
        }
        if (index.column() == Name)
            return platform::iconNamed(v.bCanEject ? QStringLiteral("ic_usb")
                                       : v.volumeMountPoint == QLatin1String("/") ? QStringLiteral("ic_os")
                                                                                  : QStringLiteral("ic_disk"));
        return {};
    case Qt::CheckStateRole:
        // The picture draws the choice; the state is what a screen reader hears.
        if (index.column() == CheckBox)
            return *m_selected && (*m_selected)->volumePath == v.volumePath ? Qt::Checked : Qt::Unchecked;
        return {};
    case Qt::AccessibleTextRole:
        return index.column() == CheckBox ? QVariant(QStringLiteral("%1 (%2)").arg(v.volumeName, v.volumePath))
                                          : QVariant();
    case Qt::ForegroundRole:
        // The Type column is white at 153/255, about 60% opacity.
        return index.column() == Type ? QColor(255, 255, 255, 153) : QColor(Qt::white);
    default:
        return {};
    }
}

QVariant WipeVolumeTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // Vertical headers and roles other than display have no text.
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    switch (section) {
    case Name: return QStringLiteral("Name");
    case Type: return QStringLiteral("Type");
    case TotalSize: return QStringLiteral("Free / Total");
    case FreeSize: return QStringLiteral("Free");
    default: return QString();
    }
}
