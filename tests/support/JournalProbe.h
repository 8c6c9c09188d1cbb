#pragma once
// What an examiner reads from an ext4 volume's journal, and whether the
// kernel here can write that journal home and clear it.
#include <QByteArray>
#include <QString>

// Empty when the kernel lets root write the journal of the ext4 volume
// mounted at `mountPoint` home and zero it; otherwise why not, for a skip.
QString journalClearingUnavailable(const QString& mountPoint);

// The journal of the unmounted ext volume on `device`: its raw blocks, and
// its transactions as debugfs reads them (logdump -a).
QByteArray journalBlocks(const QString& device);
QByteArray journalLog(const QString& device);
