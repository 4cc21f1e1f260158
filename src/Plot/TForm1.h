#pragma once

#include "ViewerState.h"

#include <QMainWindow>

#include <functional>
#include <memory>
#include <string>
#include <vector>

class QAction;
class QLabel;
class QMenu;
class ArcDial;
class ClientArea;
class ReadoutBox;
class ChartAxis;
struct ColourScheme;
struct TableData;

// The one main window of the viewer. It holds the viewer state and every
// command of the program; the methods are spread over files by concern:
// this folder (window, menus, start-up), reader/ (loading a table), panels/
// (chart panels, tiling, combine/separate/close/reverse, colours), readout/
// (hover read-out) and svg/ (SVG export and the aspect-ratio dial).
//
// Dialogs, message boxes and standard output go through replaceable hooks so
// that tests never start a modal loop.
class TForm1 : public QMainWindow
{
    Q_OBJECT
public:
    using FileChooser = std::function<QString(QWidget *parent)>;
    using MessageShower = std::function<void(QWidget *parent, const QString &text)>;
    // One line of standard output as bytes, without its line end: a file name
    // from the command line is written back exactly as it was given.
    using OutputLineWriter = std::function<void(const QByteArray &line)>;

    explicit TForm1(QWidget *parent = nullptr);
    ~TForm1() override;

    // Start-up: the number format, the start-up values, the options and the
    // command-line load of the last argument. Runs once, before the window is
    // shown. The arguments are the program's own bytes: the file is opened by
    // exactly the name given, whatever its encoding.
    void FormCreate(const QList<QByteArray> &arguments);
    // The same with arguments as text, encoded as the system encodes file names.
    void FormCreate(const QStringList &arguments);

    ViewerState &state() { return m_state; }
    const ViewerState &state() const { return m_state; }

    // The area below the menu bar: parent of the chart panels, tiled by ArrangeCharts.
    QWidget *clientArea() const;
    ReadoutBox *Rectangle1 = nullptr;
    QWidget *PanelOutAspectRatio = nullptr;
    QLabel *LabelOutputAspect = nullptr;
    QLabel *LabelOutputAspectValue = nullptr;
    ArcDial *ArcDialOutAspectRatio = nullptr;

    QAction *MenuItemFileLoad = nullptr;
    QAction *MenuItemGraphCombine = nullptr;
    QAction *MenuItemGraphSeparate = nullptr;
    QAction *MenuItemGraphBlack = nullptr;
    QAction *MenuItemGraphWhite = nullptr;
    QAction *MenuItemHelpAbout = nullptr;
    QAction *MenuItemHelpHelp = nullptr;
    QAction *MenuItemOutputSVG = nullptr;
    QAction *MenuItemOutputSetSize = nullptr;

    // Hooks; the defaults show the real dialogs and write to standard output.
    void setOpenFileChooser(FileChooser chooser) { m_openFileChooser = std::move(chooser); }
    void setSaveFileChooser(FileChooser chooser) { m_saveFileChooser = std::move(chooser); }
    void setMessageShower(MessageShower shower) { m_messageShower = std::move(shower); }
    void setErrorShower(MessageShower shower) { m_errorShower = std::move(shower); }
    void setOutputLineWriter(OutputLineWriter writer) { m_outputLineWriter = std::move(writer); }

    static QStringList helpLines();
    static QStringList aboutLines();

    // Runs one command; an error escaping it ends the command and is shown in
    // the error box, and the program goes on.
    void runCommand(const std::function<void()> &command);

    // Menu commands.
    void MenuItemFileLoadClick();
    void MenuItemGraphCombineClick();
    void MenuItemGraphSeparateClick();
    void MenuItemGraphBlackClick();
    void MenuItemGraphWhiteClick();
    void MenuItemHelpAboutClick();
    void MenuItemHelpHelpClick();
    void MenuItemOutputSVGClick();
    void MenuItemOutputSetSizeClick();
    void ArcDialOutAspectRatioChange();
    void ArcDialOutAspectRatioDblClick();

    // Window and panels.
    void FormResize();
    void AddChart();
    void ArrangeCharts();
    void ChartGetAxisLabel(ChartAxis &axis, QString &labelText);

    // Loading.
    void commandLineLoad(const QByteArray &fileName);
    void LoadSimulationFile(const TableData &data);

    // Close, reverse, combine and separate.
    void ChartMouseUp(QObject *sender, Qt::MouseButton button);
    void ChartReverseMouseUp(QObject *sender, Qt::MouseButton button);
    void ChartCloseClick(int cSB);
    void ReverseChart(int rC);

    // Colours.
    void ApplyChartColours();
    void AssignSeries0Colours();

    // Hover read-out.
    void SeriesMouseEnter(LineSeries *series);
    void SeriesMouseExit(LineSeries *series);
    void ChartMouseMove(ChartPanel *panel, QPointF pos);
    void ChartMouseExit(ChartPanel *panel);
    // True while the read-out box has no host panel (it is then never displayed).
    bool isReadoutDetached() const;

    // SVG output.
    void WriteChartSvg(int index, const QString &directory, const QString &baseName);
    // The SVG file's text for panel `index`, as WriteChartSvg writes it.
    std::string chartSvgText(int index) const;

    // File|Load after its dialog: also what dropping a file on the window does.
    void loadChosenFile(const QString &fileName);

protected:
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dropEvent(QDropEvent *event) override;
    void writeOutputLine(const QString &line);
    void writeOutputLine(const QByteArray &line);
    void showError(const QString &message);

private:
    void buildMenus();
    void buildAspectRatioPanel();
    TableData readTableWithProgress(const QByteArray &path);
    void freePanel(ChartPanel *panel);
    void freeSeries();
    void setScheme(const ColourScheme &scheme);
    void endOfLoadColours();
    void placeReadout(QPoint pointer, double x, double y);
    void hostReadout(ChartPanel *panel);
    void detachReadout();

    ViewerState m_state;
    // The series of the loaded file, one per vector: their only owner.
    // m_state.VectorSeries is the same list as plain pointers.
    std::vector<std::unique_ptr<LineSeries>> m_series;
    ClientArea *m_clientArea = nullptr;
    QWidget *m_readoutParking = nullptr;
    FileChooser m_openFileChooser;
    FileChooser m_saveFileChooser;
    MessageShower m_messageShower;
    MessageShower m_errorShower;
    OutputLineWriter m_outputLineWriter;
};
