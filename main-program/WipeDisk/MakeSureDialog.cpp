/*
 * Shows a confirmation panel with a title, a body and an optional line naming the volume by name
 * and device. Continue tells the delegate and then closes the panel, while Cancel only closes it,
 * so the delegate hears nothing on Cancel. setVolume must run after setupUi: it reads the label's
 * width and moves the body below the label.
 */
#include "WipeDisk/MakeSureDialog.h"

#include "ui_MakeSureDialog.h"

#include "Comm/FontCache.h"
#include "WipeDisk/DialogStyle.h"

#include "ToolCon/TextImageButton.h"

#include <QTextDocument>

MakeSureDialog::MakeSureDialog(const QString& title, const QString& body, QWidget* parent)
    : PanelController(parent), ui(std::make_unique<Ui::MakeSureDialog>())
{
    ui->setupUi(this);
    ui->titleLabel->setText(title);
    ui->bodyLabel->setText(body);
    DialogStyle::setTextFonts(ui->titleLabel, {ui->bodyLabel});
    ui->volumeLabel->setFont(FontCache::boldFont(12));
    DialogStyle::setUpButton(ui->okButton, {"btn_pril_normal", "btn_pril_press", "btn_pril_hover", "btn_pril_disable"},
                             QStringLiteral("Continue"), 14);
    DialogStyle::setUpButton(ui->noButton, {"btn_secl_normal", "btn_secl_press", "btn_secl_hover", "btn_secl_disable"},
                             QStringLiteral("Cancel"), 14);
    connect(ui->okButton, &QAbstractButton::clicked, this, &MakeSureDialog::okButtonAction);
    connect(ui->noButton, &QAbstractButton::clicked, this, &MakeSureDialog::noButtonAction);
    setDefaultButton(ui->okButton);
    setCancelButton(ui->noButton);
}

MakeSureDialog::~MakeSureDialog() = default;

void MakeSureDialog::setVolume(const QString& name, const QString& device)
{
    // A name is only a label: the device says which volume it is.
    const QString text = QStringLiteral("\u201C%1\u201D (%2)").arg(name, device);
    // Elided to the label's width at the time of the call, keeping both ends of the text. The full
    // text stays reachable in the tooltip and the accessible description.
    ui->volumeLabel->setText(ui->volumeLabel->fontMetrics().elidedText(text, Qt::ElideMiddle, ui->volumeLabel->width()));
    // Plain text, so a volume name that contains markup characters is shown exactly as written.
    ui->volumeLabel->setTextFormat(Qt::PlainText);
    ui->volumeLabel->setToolTip(Qt::convertFromPlainText(text));
    // Read whole, not as the tip's markup, where the line is cut short.
    ui->volumeLabel->setAccessibleDescription(text);
    ui->volumeLabel->show();
    // geometry().bottom() is the label's last pixel row. For a label at y 40 that is 20 high,
    // bottom is 59, so the body moves to y 65.
    ui->bodyLabel->move(ui->bodyLabel->x(), ui->volumeLabel->geometry().bottom() + 6);
}

void MakeSureDialog::okButtonAction()
{
    // The delegate is told before the panel closes. Cancel goes straight to closeWindow without
    // telling it.
    tellDelegate();
    closeWindow();
}

void MakeSureDialog::noButtonAction()
{
    closeWindow();
}

void MakeSureDialog::closeWindow()
{
    closePanel();
}

TextImageButton* MakeSureDialog::okButton() const { return ui->okButton; }
TextImageButton* MakeSureDialog::noButton() const { return ui->noButton; }
QLabel* MakeSureDialog::titleLabel() const { return ui->titleLabel; }
QLabel* MakeSureDialog::bodyLabel() const { return ui->bodyLabel; }
QLabel* MakeSureDialog::volumeLabel() const { return ui->volumeLabel; }
