#include "ChartPanel.h"
#include "FormHarness.h"
#include "LineSeries.h"
#include "panels/SpeedButton.h"

#include <QtTest>

// The white and black colour schemes: what the two Graph commands paint, how
// the trace palette is dealt out over the panels, and the colour step that
// ends every load.
class tst_ColourThemes : public QObject
{
    Q_OBJECT

private:
    static constexpr QRgb White = 0xFFFFFFFF;
    static constexpr QRgb Black = 0xFF000000;
    static constexpr QRgb Red = 0xFFFF0000;
    static constexpr QRgb LightSalmon = 0xFFFFA07A;
    static constexpr QRgb WhitePalette[11] = {0xFF8A2BE2, 0xFFDC143C, 0xFF32CD32, 0xFF4B0082, 0xFFADD8E6, 0xFFDEB887,
                                              0xFFFF69B4, 0xFFFFD700, 0xFF4682B4, 0xFFFF7F50, 0xFF2F4F4F};
    static constexpr QRgb BlackPalette[11] = {0xFFFFD700, 0xFFFFA07A, 0xFF90EE90, 0xFFB0C4DE, 0xFF00FFFF, 0xFF90EE90,
                                              0xFFFFB6C1, 0xFF7FFF00, 0xFF4682B4, 0xFFFF7F50, 0xFF778899};

    static QList<QRgb> seriesColours(const ViewerState &s)
    {
        QList<QRgb> c;
        for (const LineSeries *series : s.VectorSeries)
            c << series->SeriesColor().rgba();
        return c;
    }

    // Every colour a scheme gives a panel, in one list, so a failure names the one that differs.
    static QList<QRgb> panelColours(ChartPanel *p)
    {
        return {p->color().rgba(),
                p->Title().color().rgba(),
                p->Title().fontColor().rgba(),
                p->BottomAxis().axisColor().rgba(),
                p->LeftAxis().axisColor().rgba(),
                p->LeftAxis().Title().color().rgba(),
                p->LeftAxis().Title().fontColor().rgba(),
                p->LeftAxis().minorGridColor().rgba(),
                p->LeftAxis().labelsFontColor().rgba(),
                p->BottomAxis().Title().color().rgba(),
                p->BottomAxis().Title().fontColor().rgba(),
                p->BottomAxis().minorGridColor().rgba(),
                p->BottomAxis().labelsFontColor().rgba(),
                p->RightAxis().axisColor().rgba(),
                p->RightAxis().minorGridColor().rgba(),
                p->TopAxis().axisColor().rgba(),
                p->TopAxis().minorGridColor().rgba()};
    }
    static QList<QRgb> scheme(QRgb bg, QRgb fg)
    {
        QList<QRgb> c{bg};
        c.append(QList<QRgb>(16, fg));
        return c;
    }

    // What a scheme shows on screen: background, title and axis-title text, axis lines and labels.
    static QList<QRgb> visibleColours(ChartPanel *p)
    {
        const QList<QRgb> all = panelColours(p);
        return {all[0], all[2], all[3], all[4], all[6], all[8], all[10], all[12], all[13], all[15]};
    }

    // `applied`: the scheme was carried onto the panels by ApplyChartColours, so
    // all 17 colours hold it; a panel made since shows only the white look.
    static void verifyPanels(const FormHarness &f, QRgb bg, QRgb fg, QRgb closeText, bool applied = true)
    {
        const ViewerState &s = f.s();
        for (qsizetype i = 0; i < s.Charts.size(); ++i) {
            ChartPanel *p = s.Charts[i];
            if (applied)
                QCOMPARE(panelColours(p), scheme(bg, fg));
            else
                QCOMPARE(visibleColours(p), QList<QRgb>(1, bg) + QList<QRgb>(9, fg));
            QCOMPARE(s.CloseButtons[i]->fontColor(), closeText);
            QCOMPARE(s.CloseButtons[i]->palette().color(QPalette::ButtonText).rgba(), closeText);
            // The reverse buttons and the major grid keep their colours in both schemes.
            QCOMPARE(s.ReverseButtons[i]->fontColor(), Red);
            QCOMPARE(p->LeftAxis().gridColor(), ChartPanel().LeftAxis().gridColor());
            QCOMPARE(p->LeftAxis().tickColor(), ChartPanel().LeftAxis().tickColor());
            QCOMPARE(p->BottomAxis().tickColor(), ChartPanel().BottomAxis().tickColor());
        }
    }

    // The colour drawn at the middle of the lowest left-axis tick mark.
    static QRgb tickMarkPixel(ChartPanel *p)
    {
        const QImage shot = p->grab().toImage();
        const std::vector<double> &ticks = p->LeftAxis().tickValues();
        if (ticks.empty())
            return 0;
        const int y = int(p->LeftAxis().scaleMap().snap(ticks.front()));
        return shot.pixelColor(p->plotRect().left() - 3, y).rgba();
    }

private slots:
    void schemeCommandsRecolourPanelsButtonsAndTraces()
    {
        FormHarness f({FormHarness::data(QStringLiteral("win_three.csv"))});
        f.form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&f.form));
        verifyPanels(f, White, Black, Red, false);
        QCOMPARE(seriesColours(f.s()), QList<QRgb>({WhitePalette[0], WhitePalette[1], WhitePalette[2]}));

        f.form.MenuItemGraphBlack->trigger();
        QCOMPARE(f.s().BackgroundColour, Black);
        QCOMPARE(f.s().ForegroundColour, White);
        verifyPanels(f, Black, White, LightSalmon);
        QCOMPARE(seriesColours(f.s()), QList<QRgb>({0xFFFFD700, 0xFFFFA07A, 0xFF90EE90}));
        // On screen: the panel's background is black.
        ChartPanel *p = f.s().Charts[2];
        const QImage shot = p->grab().toImage();
        QCOMPARE(shot.pixelColor(p->width() - 2, p->height() - 2).rgba(), Black);
        // The tick marks keep one neutral colour, apart from either background.
        const QRgb tick = p->LeftAxis().tickColor().rgba();
        QCOMPARE(tickMarkPixel(p), tick);
        QVERIFY(qGray(tick) > qGray(Black) + 96 && qGray(tick) < qGray(White) - 96);

        f.form.MenuItemGraphWhite->trigger();
        verifyPanels(f, White, Black, Red);
        QCOMPARE(seriesColours(f.s()), QList<QRgb>({0xFF8A2BE2, 0xFFDC143C, 0xFF32CD32}));
        QCOMPARE(p->grab().toImage().pixelColor(p->width() - 2, p->height() - 2).rgba(), White);
        QCOMPARE(tickMarkPixel(p), tick);
        QVERIFY(f.errors.isEmpty());
    }

    void paletteFollowsTheWalkOverPanels()
    {
        FormHarness f({FormHarness::data(QStringLiteral("win_four.csv"))});
        const ViewerState &s = f.s();
        // Panels holding 1, 2, 0 and 1 traces: a, b + c, nothing, d.
        s.Charts[1]->AddSeries(s.VectorSeries[2]);
        QCOMPARE(s.Charts[2]->SeriesCount(), 0);
        f.form.MenuItemGraphBlack->trigger();
        QCOMPARE(seriesColours(s), QList<QRgb>({BlackPalette[0], BlackPalette[1], BlackPalette[2], BlackPalette[3]}));

        // Closing the first panel shifts the others' colours at the next assignment.
        QTest::mouseClick(s.CloseButtons[0], Qt::LeftButton);
        QCOMPARE(s.VectorSeries[0]->SeriesColor().rgba(), BlackPalette[0]);
        f.form.MenuItemGraphWhite->trigger();
        QCOMPARE(seriesColours(s).mid(1), QList<QRgb>({WhitePalette[0], WhitePalette[1], WhitePalette[2]}));
    }

    void twelfthTraceOnOnePanelStartsThePaletteAgain()
    {
        FormHarness f({FormHarness::data(QStringLiteral("win_twelve_vectors.csv"))});
        const ViewerState &s = f.s();
        QCOMPARE(s.Charts.size(), 1);
        QCOMPARE(s.Charts[0]->SeriesCount(), 12);
        QList<QRgb> expected;
        for (int k = 0; k < 12; ++k)
            expected << WhitePalette[k % 11];
        QCOMPARE(seriesColours(s), expected);

        f.form.MenuItemGraphBlack->trigger();
        expected.clear();
        for (int k = 0; k < 12; ++k)
            expected << BlackPalette[k % 11];
        QCOMPARE(seriesColours(s), expected);
        // Third and sixth trace share light green in the black scheme.
        QCOMPARE(s.VectorSeries[2]->SeriesColor(), s.VectorSeries[5]->SeriesColor());
    }

    void blackBeforeAnyLoadGivesWhitePanelsWithTheBlackPalette()
    {
        FormHarness f(QStringList{});
        f.form.MenuItemGraphBlack->trigger();
        QVERIFY(f.s().Charts.isEmpty());
        QCOMPARE(f.s().BackgroundColour, Black);
        f.fileLoad(FormHarness::data(QStringLiteral("win_three.csv")));
        QCOMPARE(f.s().Charts.size(), 3);
        verifyPanels(f, White, Black, Red, false);
        QCOMPARE(seriesColours(f.s()), QList<QRgb>({BlackPalette[0], BlackPalette[1], BlackPalette[2]}));
        // The scheme variables keep their values through a load.
        QCOMPARE(f.s().BackgroundColour, Black);

        f.form.MenuItemGraphBlack->trigger();
        verifyPanels(f, Black, White, LightSalmon);
    }

    void blackAtStartWinsAtTheEndOfEveryLoad()
    {
        FormHarness f({QStringLiteral("-b"), FormHarness::data(QStringLiteral("win_three.csv"))});
        verifyPanels(f, Black, White, LightSalmon);
        QCOMPARE(seriesColours(f.s()), QList<QRgb>({BlackPalette[0], BlackPalette[1], BlackPalette[2]}));

        f.form.MenuItemGraphWhite->trigger();
        verifyPanels(f, White, Black, Red);
        f.fileLoad(FormHarness::data(QStringLiteral("win_abc.csv")));
        QCOMPARE(f.s().VectorNames, QStringList({"a", "b", "c"}));
        QCOMPARE(f.s().BackgroundColour, Black);
        verifyPanels(f, Black, White, LightSalmon);
        QCOMPARE(seriesColours(f.s()), QList<QRgb>({BlackPalette[0], BlackPalette[1], BlackPalette[2]}));
        QVERIFY(f.errors.isEmpty());
    }
};

QTEST_MAIN(tst_ColourThemes)
#include "tst_colourthemes.moc"
