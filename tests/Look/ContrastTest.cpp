// Light text on the dark screens stays readable: each text reaches 4.5:1
// against what is drawn behind it.
#include "Comm/GetColor.h"
#include "Main/FileEraser/FileEraserTableModel.h"
#include "Main/FileEraser/FileEraserViewController.h"
#include "Main/Tools/CustomTableView.h"
#include "RepairDisk/RepairDiskTableCellView.h"
#include "TempTree.h"
#include "ToolCon/ButtonSetUp.h"
#include "ToolCon/TextImageButton.h"

#include <QApplication>
#include <QLabel>
#include <QPainter>
#include <QTableView>
#include <QTest>

#include <algorithm>
#include <string>

#include <gtest/gtest.h>

namespace {

// A dark panel, as the screens lay their controls on.
struct Panel : QWidget
{
    Panel() { resize(730, 120); }
    void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), getColor(50, 50, 62, 1)); }
};

// The contrast of the text `shown` draws in `area` of `host`, as the user
// sees it: its brightest ink (the light font's thin strokes rarely reach the
// full colour) against what `host` draws there without it.
double inkContrast(QWidget* host, QWidget* shown, const QRect& area)
{
    shown->hide();
    const QColor background = host->grab().toImage().pixelColor(area.center());
    shown->show();
    const QImage image = host->grab().toImage();
    double best = 1;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            best = std::max(best, contrastRatio(image.pixelColor(x, y), background));
    return best;
}

QRect areaIn(QWidget* host, QWidget* w)
{
    return QRect(w->mapTo(host, QPoint(0, 0)), w->size());
}

}  // namespace

TEST(Contrast, LightTextReachesFourAndAHalfToOneOnWhatItIsDrawnOn)
{
    ScopedLayout layout;
    TempTree tree;

    // The small buttons ("Empty List", "Select all", "Refresh", the Disk
    // Manager's "Open" and "Unmount") and the other labelled families, at rest.
    const struct
    {
        const char* text;
        QStringList images;
    } families[] = {
        {"Empty List", {"btn_s_normal", "btn_s_normal", "btn_s_hover", "btn_s_disable"}},
        {"Unselect all", {"btn_s_normal", "btn_s_normal", "btn_s_hover", "btn_s_disable"}},
        {"Cancel", {"btn_secl_normal", "btn_secl_press", "btn_secl_hover", "btn_secl_disable"}},
        {"Add More", {"btn_b_normal", "btn_b_hover", "btn_b_hover", "btn_b_normal"}},
        {"Erase Now", {"btn_main", "btn_main_press", "btn_main_press", "btn_main_disable"}},
    };
    for (const auto& family : families) {
        for (bool hovered : {false, true}) {
            SCOPED_TRACE(std::string(family.text) + (hovered ? " under the pointer" : " at rest"));
            Panel panel;
            auto* button = new TextImageButton(QRect(20, 40, 110, 30), &panel);
            setUpTextButton(button, family.images, QString::fromLatin1(family.text), 12);
            button->setIsFocus(hovered);
            panel.show();
            QApplication::processEvents();
            button->grab();  // the label takes its colour as the button paints
            ASSERT_TRUE(button->label());
            EXPECT_GE(inkContrast(&panel, button->label(), areaIn(&panel, button->label())), 4.5);
        }
    }

    // The Disk Manager's type and size, on a row and on the selected row.
    for (bool selected : {false, true}) {
        SCOPED_TRACE(selected ? "selected row" : "row");
        Panel panel;
        panel.resize(730, 100);
        auto* row = new RepairDiskTableCellView(&panel);
        row->setGeometry(0, 0, 730, 88);
        row->setIsSelect(selected);
        row->typeField()->setText(QStringLiteral("ExFAT"));
        row->sizeField()->setText(QStringLiteral("1.00 GB / 2.00 GB"));
        panel.show();
        QApplication::processEvents();
        for (QLabel* label : {row->typeField(), row->sizeField()})
            EXPECT_GE(inkContrast(&panel, label, areaIn(&panel, label)), 4.5) << label->objectName().toStdString();
    }

    // The erase list's name and type on their row bar.
    Panel host;
    host.resize(730, 580);
    auto* screen = new FileEraserViewController(&host);
    screen->setGeometry(host.rect());
    screen->addChosenPaths({tree.file("notes.txt", "n")});
    host.show();
    QTest::qWait(700);  // the list slides in
    auto* table = screen->findChild<CustomTableView*>(QStringLiteral("valueTableView"));
    ASSERT_TRUE(table);
    QWidget* viewport = table->viewport();
    const QColor bar = viewport->grab().toImage().pixelColor(700, table->visualRect(table->model()->index(0, 2)).center().y());
    const QImage image = viewport->grab().toImage();
    // The path and size keep the white at 0.6 the list's look fixes for them.
    for (int column : {int(FileEraserTableModel::Name), int(FileEraserTableModel::Type)}) {
        SCOPED_TRACE(table->model()->headerData(column, Qt::Horizontal).toString().toStdString());
        const QRect cell = table->visualRect(table->model()->index(0, column));
        double best = 1;
        for (int y = cell.top(); y <= cell.bottom(); ++y)
            for (int x = cell.left(); x <= cell.right(); ++x)
                best = std::max(best, contrastRatio(image.pixelColor(x, y), bar));
        EXPECT_GE(best, 4.5);
    }
}

TEST(Contrast, TheRatioFollowsLuminanceAndTheTextsAlpha)
{
    EXPECT_NEAR(contrastRatio(Qt::white, Qt::black), 21.0, 0.01);
    EXPECT_NEAR(contrastRatio(Qt::black, Qt::black), 1.0, 0.01);
    EXPECT_NEAR(contrastRatio(QColor(255, 255, 255, 0), QColor(50, 50, 62)), 1.0, 0.01) << "transparent text is unseen";
    // Half-transparent white over a dark grey lies between the two.
    const double half = contrastRatio(QColor(255, 255, 255, 128), QColor(50, 50, 62));
    EXPECT_GT(half, 1.0);
    EXPECT_LT(half, contrastRatio(Qt::white, QColor(50, 50, 62)));
}
