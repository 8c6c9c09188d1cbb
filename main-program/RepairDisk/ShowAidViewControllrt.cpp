#include "RepairDisk/ShowAidViewControllrt.h"
#include "ToolCon/AccessibleKit.h"

#include "ProgressView/RFOverlayScroller.h"
#include "RepairDisk/AidProgress.h"
#include "ToolCon/TextImageButton.h"
#include "platform/ImageStore.h"
#include "ui_ShowAidViewControllrt.h"

#include <QFontDatabase>
#include <QFontMetrics>
#include <QHeaderView>
#include <QRegularExpression>
#include <QTableWidget>
#include <QTimer>

#include <algorithm>

ShowAidViewControllrt::ShowAidViewControllrt(QWidget* parent)
    : PanelController(parent), ui(std::make_unique<Ui::ShowAidViewControllrt>())
{
    ui->setupUi(this);
    ui->completeBut->setImageFromFileNormalName(QStringLiteral("btn_pril_normal"), QStringLiteral("btn_pril_press"),
                                                QStringLiteral("btn_pril_hover"), QStringLiteral("btn_pril_disable"));
    ui->completeBut->setTextWithName(QStringLiteral("Complete"), 12);
    ui->completeBut->setButtonEnabled(false);
    connect(ui->completeBut, &QAbstractButton::clicked, this, &ShowAidViewControllrt::completeButAction);
    RFOverlayScroller::overlay(ui->showTableView);
    ui->showTableView->setColumnCount(1);
    ui->showTableView->horizontalHeader()->hide();
    ui->showTableView->verticalHeader()->hide();
    ui->showTableView->horizontalHeader()->setStretchLastSection(true);
    ui->showTableView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    ui->showTableView->setSelectionBehavior(QAbstractItemView::SelectRows);
    ui->showTableView->setWordWrap(true);
    ui->showTableView->setShowGrid(false);
    ui->iconImageView->setPixmap(platform::imageNamed(QStringLiteral("ic_repair"), ui->iconImageView->size()));
    ui->progress->changeProgressValue(1);
}

ShowAidViewControllrt::~ShowAidViewControllrt() = default;

int ShowAidViewControllrt::rowHeightFor(const QString& text)
{
    QFont font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    font.setPixelSize(12);
    const QFontMetrics metrics(font);
    const int h = metrics.boundingRect(QRect(0, 0, 450, 1 << 20), Qt::TextWordWrap, text).height();
    if (h > 30 && h < 36)
        return 36;
    return std::max(h, 20);
}

void ShowAidViewControllrt::addRow(const QString& text)
{
    m_allShowStrArr << text;
    QTableWidget* table = ui->showTableView;
    const int row = table->rowCount();
    table->insertRow(row);
    table->setItem(row, 0, new QTableWidgetItem(text));
    table->setRowHeight(row, rowHeightFor(text));
    table->scrollToBottom();
}

void ShowAidViewControllrt::changeShowOutPut(const QString& text)
{
    addRow(text.endsWith('\n') ? text.chopped(1) : text);
}

void ShowAidViewControllrt::setProgressValue(float value)
{
    if (m_finished)
        return;
    ui->progress->changeProgressValue(std::min(5.0f * value, 99.0f));
}

bool ShowAidViewControllrt::toldOfRemovedFiles(const QStringList& rows)
{
    // What the checkers say when a repair takes away a file or part of one:
    // exFAT's "Delete"/"Truncate" answered yes, e2fsck's cleared or deleted
    // inodes, the FAT checker's dropped and truncated entries.
    static const QRegularExpression said(
        QStringLiteral("\\b(delet|truncat|drop (entry|parent)|clearing inode|clear\\? yes)"),
        QRegularExpression::CaseInsensitiveOption);
    // Files that were deleted already (orphans, inodes with a deletion
    // time): no file of the user's goes with them.
    static const QRegularExpression alreadyGone(QStringLiteral("orphan|zero dtime"), QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression declined(QStringLiteral("\\?\\s*(n|no)\\s*$"), QRegularExpression::CaseInsensitiveOption);
    for (const QString& row : rows)
        for (const QString& line : row.split('\n'))
            if (said.match(line).hasMatch() && !declined.match(line).hasMatch() && !alreadyGone.match(line).hasMatch())
                return true;
    return false;
}

void ShowAidViewControllrt::finishWithStatus(int exitCode, const QString& errors)
{
    if (m_finished)
        return;
    m_finished = true;
    for (const QString& line : errors.split('\n', Qt::SkipEmptyParts))
        addRow(line);
    m_failed = exitCode != 0;
    // The tool tells when the checker starts; a refusal comes before that,
    // and then nothing was checked, so nothing was found either.
    const bool ran = std::any_of(m_allShowStrArr.begin(), m_allShowStrArr.end(),
                                 [](const QString& row) { return row.startsWith(kCheckerStartedText); });
    QString why;
    if (m_failed && !ran) {
        const QString reason = errors.trimmed().section('\n', 0, 0);
        why = reason.isEmpty() ? QStringLiteral("First Aid did not run.")
                               : QStringLiteral("First Aid did not run: %1").arg(reason);
    } else if (m_failed) {
        why = exitCode < 0 ? QStringLiteral("First Aid could not be run to its end.")
                           : QStringLiteral("First Aid failed: the volume has problems it did not repair.");
    } else {
        why = QStringLiteral("First Aid finished: the volume appears to be OK.");
    }
    const bool filesTaken = ran && toldOfRemovedFiles(m_allShowStrArr);
    if (filesTaken)
        why += QStringLiteral(" To repair it, damaged files were removed or cut short: the lines below name them.");
    ui->nodeLabel->setTextFormat(Qt::PlainText);
    ui->nodeLabel->setWordWrap(true);
    ui->nodeLabel->setText(why);
    ui->nodeLabel->setToolTip(why);
    if (m_failed || filesTaken)
        ui->nodeLabel->setStyleSheet(QStringLiteral("color: rgb(255,110,100);"));
    // A longer headline takes the lines it needs from the log below it.
    QLabel* label = ui->nodeLabel;
    QTableWidget* table = ui->showTableView;
    const int logBottom = table->geometry().bottom();
    label->setFixedHeight(std::max(label->heightForWidth(label->width()), 40));
    table->setGeometry(table->x(), label->geometry().bottom() + 7, table->width(),
                       logBottom + 1 - (label->geometry().bottom() + 7));
    ui->progress->changeProgressValue(100);
    // The result is read with the dialog and with the button the keyboard lands on.
    AccessibleKit::announce(this, ui->nodeLabel->text(), ui->completeBut);
    ui->completeBut->setButtonEnabled(true);
    // The end takes Return, Space and Escape at once, wherever the keyboard
    // was in the output while it ran.
    setDefaultButton(ui->completeBut);
    setCancelButton(ui->completeBut);
    ui->completeBut->takeKeyboardFocus();
}

void ShowAidViewControllrt::completeButAction()
{
    if (!m_finished)
        return;  // the dialog cannot be left while the checker runs
    closePanel();
    if (m_delegate)
        m_delegate->closeShowAidWindow();
}

AidProgress* ShowAidViewControllrt::progress() const { return ui->progress; }
TextImageButton* ShowAidViewControllrt::completeBut() const { return ui->completeBut; }
QTableWidget* ShowAidViewControllrt::showTableView() const { return ui->showTableView; }
QLabel* ShowAidViewControllrt::nodeLabel() const { return ui->nodeLabel; }
