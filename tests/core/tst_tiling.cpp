/*
 * Checks whole layouts from tileCharts: for a client size and chart count, the row and column
 * counts, the cell size, and each cell's position, panel size and title flags. The rows come in
 * three groups: typical window sizes, sizes one step either side of where the column count or a
 * title flag changes, and empty, tiny or negative client sizes that pin down the integer
 * arithmetic as it stands. A separate slot covers zero charts.
 */
#include "Tiling.h"

#include <QList>
#include <QPoint>
#include <QTest>

// The tiling rule: typical window sizes and the boundaries of its loop and flags.
class TestTiling : public QObject
{
    Q_OBJECT

private slots:
    void tiles_data();
    void tiles();
    void noCharts();
};

void TestTiling::tiles_data()
{
    QTest::addColumn<int>("clientWidth");
    QTest::addColumn<int>("clientHeight");
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("rows");
    QTest::addColumn<int>("columns");
    QTest::addColumn<int>("cellWidth");
    QTest::addColumn<int>("cellHeight");
    QTest::addColumn<int>("panelWidth");
    QTest::addColumn<int>("panelHeight");
    QTest::addColumn<bool>("titleVisible");
    QTest::addColumn<bool>("bottomAxisTitleVisible");
    // Cells are listed in the order the layout returns them: down the first column, then down the
    // next.
    QTest::addColumn<QList<QPoint>>("positions");

    // One chart fills the width, 672, and 512 - 2 = 510 of the height; its panel is one pixel
    // narrower than the cell and starts at (1, 1).
    QTest::newRow("672x512, 1") << 672 << 512 << 1 << 1 << 1 << 672 << 510 << 671 << 510 << true << true
                                << QList<QPoint>{{1, 1}};
    QTest::newRow("672x512, 2") << 672 << 512 << 2 << 2 << 1 << 672 << 255 << 671 << 255 << true << true
                                << QList<QPoint>{{1, 1}, {1, 256}};
    // Three charts in two columns need ceil(3/2) = 2 rows; cells are 672/2 = 336 by 510/2 = 255,
    // so the third cell starts at x = 1 + 336 = 337.
    QTest::newRow("672x512, 3") << 672 << 512 << 3 << 2 << 2 << 336 << 255 << 335 << 255 << true << true
                                << QList<QPoint>{{1, 1}, {1, 256}, {337, 1}};
    QTest::newRow("672x512, 5") << 672 << 512 << 5 << 3 << 2 << 336 << 170 << 335 << 170 << true << true
                                << QList<QPoint>{{1, 1}, {1, 171}, {1, 341}, {337, 1}, {337, 171}};
    // A cell height of 510/4 = 127 keeps the title but is below the 160 that the bottom axis title
    // needs.
    QTest::newRow("672x512, 7") << 672 << 512 << 7 << 4 << 2 << 336 << 127 << 335 << 127 << true << false
                                << QList<QPoint>{{1, 1}, {1, 128}, {1, 255}, {1, 382},
                                                 {337, 1}, {337, 128}, {337, 255}};
    QTest::newRow("672x512, 12") << 672 << 512 << 12 << 6 << 2 << 336 << 85 << 335 << 85 << true << false
                                 << QList<QPoint>{{1, 1}, {1, 86}, {1, 171}, {1, 256}, {1, 341}, {1, 426},
                                                  {337, 1}, {337, 86}, {337, 171}, {337, 256}, {337, 341},
                                                  {337, 426}};
    QTest::newRow("1600x900, 12") << 1600 << 900 << 12 << 3 << 4 << 400 << 299 << 399 << 299 << true << true
                                  << QList<QPoint>{{1, 1}, {1, 300}, {1, 599}, {401, 1}, {401, 300},
                                                   {401, 599}, {801, 1}, {801, 300}, {801, 599},
                                                   {1201, 1}, {1201, 300}, {1201, 599}};
    // Four columns for three charts give ceil(3/4) = 1 row, and no cell is produced for the fourth
    // column.
    QTest::newRow("800x300, 3: last column empty")
        << 800 << 300 << 3 << 1 << 4 << 200 << 298 << 199 << 298 << true << true
        << QList<QPoint>{{1, 1}, {201, 1}, {401, 1}};
    QTest::newRow("300x100, 1: half the width")
        << 300 << 100 << 1 << 1 << 2 << 150 << 98 << 149 << 98 << true << false << QList<QPoint>{{1, 1}};

    QTest::newRow("estimate exactly 200 skips loop")
        << 500 << 202 << 1 << 1 << 1 << 500 << 200 << 499 << 200 << true << true << QList<QPoint>{{1, 1}};
    QTest::newRow("estimate 199 runs loop")
        << 500 << 201 << 1 << 1 << 2 << 250 << 199 << 249 << 199 << true << true << QList<QPoint>{{1, 1}};
    // The title shows from a cell height of 80 up (80 against 79), and the bottom axis title from
    // 160 up (160 against 159).
    QTest::newRow("cell height exactly 80")
        << 100 << 82 << 1 << 1 << 2 << 50 << 80 << 49 << 80 << true << false << QList<QPoint>{{1, 1}};
    QTest::newRow("cell height 79") << 100 << 81 << 1 << 1 << 2 << 50 << 79 << 49 << 79 << false << false
                                    << QList<QPoint>{{1, 1}};
    QTest::newRow("cell height exactly 160")
        << 100 << 162 << 1 << 1 << 2 << 50 << 160 << 49 << 160 << true << true << QList<QPoint>{{1, 1}};
    QTest::newRow("cell height 159") << 100 << 161 << 1 << 1 << 2 << 50 << 159 << 49 << 159 << true << false
                                     << QList<QPoint>{{1, 1}};
    // A width of 800 halves to 400 and ends at four columns, while 798 halves to 399 and stops at
    // two.
    QTest::newRow("halved width exactly 400 runs on")
        << 800 << 52 << 1 << 1 << 4 << 200 << 50 << 199 << 50 << false << false << QList<QPoint>{{1, 1}};
    QTest::newRow("halved width 399 ends loop")
        << 798 << 52 << 1 << 1 << 2 << 399 << 50 << 398 << 50 << false << false << QList<QPoint>{{1, 1}};
    // This has the same halved width of 400 as 800x52 but a taller client, and the columns stop at
    // two instead of four.
    QTest::newRow("halved width 400, estimate reaches 200")
        << 800 << 102 << 1 << 1 << 2 << 400 << 100 << 399 << 100 << true << false << QList<QPoint>{{1, 1}};

    // Height (0 - 2)/1 = -2 and panel width 0/2 - 1 = -1 are kept as they are, negative.
    QTest::newRow("empty client area: sizes go negative")
        << 0 << 0 << 1 << 1 << 2 << 0 << -2 << -1 << -2 << false << false << QList<QPoint>{{1, 1}};
    // (1 - 2)/2 is -1/2, which C++ truncates to 0, so both rows start at y = 1 and the second
    // column at x = 1 + 5 = 6.
    QTest::newRow("client height 1: division truncates toward zero")
        << 10 << 1 << 3 << 2 << 2 << 5 << 0 << 4 << 0 << false << false
        << QList<QPoint>{{1, 1}, {1, 1}, {6, 1}};
    // -10/2 = -5 puts the second column at x = 1 - 5 = -4; a height of 498/3 = 166 is at least
    // 160, so both titles show.
    QTest::newRow("negative client width")
        << -10 << 500 << 5 << 3 << 2 << -5 << 166 << -6 << 166 << true << true
        << QList<QPoint>{{1, 1}, {1, 167}, {1, 333}, {-4, 1}, {-4, 167}};
}

void TestTiling::tiles()
{
    QFETCH(int, clientWidth);
    QFETCH(int, clientHeight);
    QFETCH(int, count);
    QFETCH(int, rows);
    QFETCH(int, columns);
    QFETCH(int, cellWidth);
    QFETCH(int, cellHeight);
    QFETCH(int, panelWidth);
    QFETCH(int, panelHeight);
    QFETCH(bool, titleVisible);
    QFETCH(bool, bottomAxisTitleVisible);
    QFETCH(QList<QPoint>, positions);

    const TileLayout layout = tileCharts(clientWidth, clientHeight, count);
    QCOMPARE(layout.rows, rows);
    QCOMPARE(layout.columns, columns);
    QCOMPARE(layout.cellWidth, cellWidth);
    QCOMPARE(layout.cellHeight, cellHeight);
    // The count is compared first, so a short cells list fails there instead of being read past
    // its end.
    QCOMPARE(qsizetype(layout.cells.size()), positions.size());
    for (qsizetype i = 0; i < positions.size(); ++i) {
        const TileCell &cell = layout.cells[std::size_t(i)];
        QCOMPARE(QPoint(cell.x, cell.y), positions.at(i));
        QCOMPARE(cell.width, panelWidth);
        QCOMPARE(cell.height, panelHeight);
        QCOMPARE(cell.titleVisible, titleVisible);
        QCOMPARE(cell.bottomAxisTitleVisible, bottomAxisTitleVisible);
    }
}

void TestTiling::noCharts()
{
    // Zero charts give zero rows and columns, not one of each.
    const TileLayout layout = tileCharts(672, 512, 0);
    QVERIFY(layout.cells.empty());
    QCOMPARE(layout.rows, 0);
    QCOMPARE(layout.columns, 0);
}

QTEST_APPLESS_MAIN(TestTiling)
#include "tst_tiling.moc"
