/*
 * A side panel that picks the eraser level stored as an integer under kEraserTimesKey. Its five
 * choice buttons act as one radio group: each carries an identifier property naming its level, and
 * setLevelStr alone sets eraserLevel, the marked property and the icons. Save stores eraserLevel
 * when it is a number; Save, Cancel and Escape all close through the delegate. presentIn adds the
 * panel to its slot before loading the stored level and focusing a choice.
 */
#include "SetEraserLevel/SetEraserLevelVC.h"

#include "Comm/FontCache.h"
#include "Main/FileEraser/Engine/EraserLevel.h"
#include "SetEraserLevel/PanelButtons.h"
#include "SetEraserLevel/SidePanelSlot.h"
#include "ToolCon/AccessibleKit.h"
#include "ToolCon/TextImageButton.h"
#include "platform/ImageStore.h"
#include "platform/UserDefaults.h"
#include "ui_SetEraserLevelVC.h"

#include <QKeyEvent>

namespace {

// Dynamic properties on each choice: the identifier is only read here, and marked records which
// one shows the selected icon.
const char* const kIdentifier = "identifier";
const char* const kMarked = "marked";

}  // namespace

SetEraserLevelVC::SetEraserLevelVC(QWidget* parent) : QWidget(parent), ui(std::make_unique<Ui::SetEraserLevelVC>())
{
    ui->setupUi(this);
    ui->titleLabel->setFont(FontCache::regularFont(FontCache::kScreenTitleSize));
    // The panel covers the tool's view: it paints its own dark background.
    setAttribute(Qt::WA_StyledBackground);
    PanelButtons::setUp(ui->cancelButton, QStringLiteral("Cancel"));
    PanelButtons::setUp(ui->saveButton, QStringLiteral("Save"));
    connect(ui->cancelButton, &QAbstractButton::clicked, this, &SetEraserLevelVC::cancelButtonAction);
    connect(ui->saveButton, &QAbstractButton::clicked, this, &SetEraserLevelVC::saveButtonAction);
    for (QAbstractButton* choice : choices()) {
        // A choice's title is its level's name, found by the identifier.
        choice->setText(eraserLevelFor(choice->property(kIdentifier).toInt()).name);
        // Heard as the five radio buttons they look like, the marked one checked.
        AccessibleKit::setRole(choice, QAccessible::RadioButton);
        connect(choice, &QAbstractButton::clicked, this, &SetEraserLevelVC::buttonAction);
    }
}

SetEraserLevelVC::~SetEraserLevelVC() = default;

SetEraserLevelVC* SetEraserLevelVC::presentIn(SidePanelSlot& slot, SetEraserLevelVCDelegate* host)
{
    auto* vc = new SetEraserLevelVC;
    vc->setDelegate(host);
    slot.present(vc);
    vc->setEraserLevelSelect();
    // The panel opens on the chosen method (the first when none is), ringed,
    // as a Tab would leave it.
    QAbstractButton* chosen = vc->choiceButton(vc->markedLevel());
    // With nothing stored the default 0 becomes "0"; when no choice carries that identifier none
    // is marked and focus falls to but_1.
    if (!chosen)
        chosen = vc->choices().value(0);
    if (chosen)
        chosen->setFocus(Qt::TabFocusReason);
    return vc;
}

QList<QAbstractButton*> SetEraserLevelVC::choices() const
{
    // This order is the one every loop walks, and its first is the focus fallback.
    return {ui->but_1, ui->but_2, ui->but_3, ui->but_7, ui->but_35};
}

QAbstractButton* SetEraserLevelVC::choiceButton(const QString& level) const
{
    for (QAbstractButton* choice : choices())
        if (choice->property(kIdentifier).toString() == level)
            return choice;
    return nullptr;
}

TextImageButton* SetEraserLevelVC::saveButton() const
{
    return ui->saveButton;
}

TextImageButton* SetEraserLevelVC::cancelButton() const
{
    return ui->cancelButton;
}

QString SetEraserLevelVC::markedLevel() const
{
    for (QAbstractButton* choice : choices())
        if (choice->property(kMarked).toBool())
            return choice->property(kIdentifier).toString();
    return QString();
}

void SetEraserLevelVC::setEraserLevelSelect()
{
    // As text, so it compares with the identifiers.
    setLevelStr(QString::number(platform::userDefaultInteger(kEraserTimesKey, 0)));
}

void SetEraserLevelVC::buttonAction()
{
    // sender() is null or not a button when called directly, and then nothing changes.
    if (auto* choice = qobject_cast<QAbstractButton*>(sender()))
        setLevelStr(choice->property(kIdentifier).toString());
}

void SetEraserLevelVC::setLevelStr(const QString& level)
{
    const QIcon unmarked = platform::iconNamed(QStringLiteral("radiobutton_no"));
    // Every choice is reset first, so at most one is marked; a level matching none leaves all
    // unmarked while eraserLevel still holds it.
    for (QAbstractButton* choice : choices()) {
        choice->setIcon(unmarked);
        choice->setProperty(kMarked, false);
    }
    eraserLevel = level;
    for (QAbstractButton* choice : choices())
        AccessibleKit::setChecked(choice, choice->property(kIdentifier).toString() == level);
    // Whole texts are compared: "35" marks only the 35 button, never the 3.
    if (QAbstractButton* choice = choiceButton(level)) {
        choice->setIcon(platform::iconNamed(QStringLiteral("radiobutton_sel")));
        choice->setProperty(kMarked, true);
    }
}

void SetEraserLevelVC::saveButtonAction()
{
    // A level that is no number (never one of ours) is not stored.
    bool ok = false;
    // An eraserLevel of "7" stores 7; an empty one fails the parse and leaves the stored level as
    // it was.
    const int level = eraserLevel.toInt(&ok);
    if (ok)
        platform::setUserDefaultInteger(kEraserTimesKey, level);
    cancelButtonAction();
}

void SetEraserLevelVC::cancelButtonAction()
{
    if (m_delegate)
        m_delegate->closeSetEraserLevelView();
}

void SetEraserLevelVC::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        // Escape drops an unsaved choice, as Cancel does.
        cancelButtonAction();
        return;
    }
    QWidget::keyPressEvent(event);
}
