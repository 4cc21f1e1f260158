/*
 * Builds and starts the main window: the constructor creates the client area, the menus, the
 * read-out box, a hidden parking widget and the aspect-ratio panel, then sizes the window.
 * FormCreate must run after the constructor, because it resets the viewer state and writes to the
 * panel and label made there, then reads the options and loads the last argument. Every menu
 * action, dial signal, resize and command-line load goes through runCommand, so an error ends that
 * one command and reaches the error hook instead of Qt's event loop. Dialogs, message boxes and
 * standard output are reached only through the stored hooks, whose defaults are the functions
 * defined at the top.
 */
#include "TForm1.h"

#include "ClientArea.h"
#include "ColourSchemes.h"
#include "ConversionError.h"
#include "FormatGeneral.h"
#include "LineSeries.h"
#include "StartValues.h"
#include "readout/ReadoutBox.h"
#include "svg/ArcDial.h"

#include <QApplication>
#include <QFileDialog>
#include <QLabel>
#include <QLocale>
#include <QMenuBar>
#include <QMessageBox>

#include <clocale>
#include <cstdio>
#include <exception>

namespace {
constexpr int StartClientWidth = StartValues::ClientWidth;
constexpr int StartClientHeight = StartValues::ClientHeight;

QString defaultOpenFile(QWidget *parent)
{
    QFileDialog dialog(parent);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    // A typed name of a file that does not exist is accepted too; the load then fails quietly.
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setNameFilters({QStringLiteral("All supported formats (*.csv *.dat)"),
                           QStringLiteral("csv (*.csv)"), QStringLiteral("dat (*.dat)")});
    // The first filter, which lists both extensions, is preselected.
    dialog.selectNameFilter(dialog.nameFilters().constFirst());
    // A cancelled dialog or an empty selection gives an empty string, which callers take as no
    // file.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    // Only the first selected name is used.
    return dialog.selectedFiles().constFirst();
}

QString defaultSaveFile(QWidget *parent)
{
    QFileDialog dialog(parent);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    // A name typed without an extension gets ".svg".
    dialog.setDefaultSuffix(QStringLiteral("svg"));
    dialog.setNameFilter(QStringLiteral("SVG (*.svg)"));
    // An existing file is overwritten without asking.
    dialog.setOption(QFileDialog::DontConfirmOverwrite);
    dialog.selectFile(QStringLiteral("chart.svg"));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    return dialog.selectedFiles().constFirst();
}

void writeToStandardOutput(const QByteArray &line)
{
    // The line end is added here because the hook receives lines without one.
    const QByteArray bytes = line + '\n';
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout);
    // Flushed after every line, so a program reading a pipe sees each line at once.
    std::fflush(stdout);
}
}

TForm1::TForm1(QWidget *parent)
    : QMainWindow(parent),
      m_openFileChooser(defaultOpenFile),
      m_saveFileChooser(defaultSaveFile),
      m_messageShower([](QWidget *p, const QString &text) {
          QMessageBox::information(p, QStringLiteral("Zerlo"), text);
      }),
      m_errorShower([](QWidget *p, const QString &text) {
          QMessageBox::critical(p, QStringLiteral("Zerlo"), text);
      }),
      m_outputLineWriter(writeToStandardOutput)
{
    // Before each painting Qt takes every opaque sibling above a repainted
    // widget out of its region, looking at all of its siblings: with tens of
    // thousands of panels side by side (a wide table after Graph|Separate)
    // that costs time in the square of their number, to save nothing, as the
    // panels never overlap. Qt reads this switch once, at its first painting.
    if (qEnvironmentVariableIsEmpty("QT_NO_SUBTRACTOPAQUESIBLINGS"))
        qputenv("QT_NO_SUBTRACTOPAQUESIBLINGS", "1");
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(QStringLiteral("Zerlo"));
    setAcceptDrops(true);

    m_clientArea = new ClientArea(this);
    m_clientArea->setObjectName(QStringLiteral("ClientArea"));
    // A resize runs FormResize inside runCommand, so an error while re-tiling is shown in the
    // error box and does not escape the resize event.
    m_clientArea->onResize = [this] { runCommand([this] { FormResize(); }); };
    setCentralWidget(m_clientArea);

    buildMenus();
    // The read-out box starts as a child of the client area; the destructor puts it back there.
    Rectangle1 = new ReadoutBox(m_clientArea);
    m_readoutParking = new QWidget(this);
    m_readoutParking->setObjectName(QStringLiteral("ReadoutParking"));
    m_readoutParking->hide();
    buildAspectRatioPanel();

    // The height adds the menu bar's own height so that the area below it starts at about 672 x
    // 512 pixels.
    resize(StartClientWidth, StartClientHeight + menuBar()->sizeHint().height());
}

TForm1::~TForm1()
{
    // The read-out box may be hosted by a panel; it belongs to the window.
    Rectangle1->setParent(m_clientArea);
    freeSeries();
}

void TForm1::freeSeries()
{
    // The plain pointers go first, so that none is left pointing at a series that m_series is
    // about to destroy.
    m_state.VectorSeries.clear();
    // Last to first, so that neither a panel nor the window searches long for
    // the one it loses (a vector's destructor gives no order).
    while (!m_series.empty())
        m_series.pop_back();
}

QWidget *TForm1::clientArea() const
{
    return m_clientArea;
}

void TForm1::buildMenus()
{
    struct Item
    {
        // The TForm1 field that receives the created action, so other code can reach each action
        // through its named member.
        QAction *TForm1::*action;
        const char *name;
        const char *text;
        // Called, through runCommand, each time the action is triggered.
        void (TForm1::*handler)();
    };
    struct Menu
    {
        const char *name;
        const char *text;
        std::vector<Item> items;
    };
    const std::vector<Menu> menus{
        {"MenuItemFile", "File",
         {{&TForm1::MenuItemFileLoad, "MenuItemFileLoad", "Load", &TForm1::MenuItemFileLoadClick}}},
        {"MenuItemGraph", "Graph",
         {{&TForm1::MenuItemGraphCombine, "MenuItemGraphCombine", "Combine graphs",
           &TForm1::MenuItemGraphCombineClick},
          {&TForm1::MenuItemGraphSeparate, "MenuItemGraphSeparate", "Separate graphs",
           &TForm1::MenuItemGraphSeparateClick},
          {&TForm1::MenuItemGraphBlack, "MenuItemGraphBlack", "Black background",
           &TForm1::MenuItemGraphBlackClick},
          {&TForm1::MenuItemGraphWhite, "MenuItemGraphWhite", "White background",
           &TForm1::MenuItemGraphWhiteClick}}},
        {"MenuItemHelp", "Help",
         {{&TForm1::MenuItemHelpAbout, "MenuItemHelpAbout", "About", &TForm1::MenuItemHelpAboutClick},
          {&TForm1::MenuItemHelpHelp, "MenuItemHelpHelp", "Help on Zerlo",
           &TForm1::MenuItemHelpHelpClick}}},
        {"MenuItemOutput", "Output",
         {{&TForm1::MenuItemOutputSVG, "MenuItemOutputSVG", "Write graphs to SVG",
           &TForm1::MenuItemOutputSVGClick},
          {&TForm1::MenuItemOutputSetSize, "MenuItemOutputSetSize", "MenuItemOutputSetSize",
           &TForm1::MenuItemOutputSetSizeClick}}},
    };
    for (const Menu &m : menus) {
        QMenu *menu = menuBar()->addMenu(QString::fromLatin1(m.text));
        menu->setObjectName(QString::fromLatin1(m.name));
        for (const Item &item : m.items) {
            QAction *action = menu->addAction(QString::fromLatin1(item.text));
            action->setObjectName(QString::fromLatin1(item.name));
            // The handler is copied into the lambda because the table `menus` is gone once
            // buildMenus returns.
            const auto handler = item.handler;
            connect(action, &QAction::triggered, this, [this, handler] { runCommand([this, handler] { (this->*handler)(); }); });
            // Stores the new action in the field named by the table entry.
            this->*item.action = action;
        }
    }
}

void TForm1::buildAspectRatioPanel()
{
    auto *panel = new QFrame(m_clientArea);
    panel->setObjectName(QStringLiteral("PanelOutAspectRatio"));
    panel->setFrameShape(QFrame::StyledPanel);
    panel->setAutoFillBackground(true);
    // A fixed 145 x 121 panel at the top left of the client area; FormCreate hides it.
    panel->setGeometry(0, 0, 145, 121);
    PanelOutAspectRatio = panel;

    LabelOutputAspect = new QLabel(QStringLiteral("Output file aspect ratio"), panel);
    LabelOutputAspect->setObjectName(QStringLiteral("LabelOutputAspect"));
    LabelOutputAspect->setGeometry(8, 16, 129, 17);
    LabelOutputAspectValue = new QLabel(QStringLiteral("Output file aspect ratio"), panel);
    LabelOutputAspectValue->setObjectName(QStringLiteral("LabelOutputAspectValue"));
    LabelOutputAspectValue->setGeometry(8, 41, 129, 17);

    ArcDialOutAspectRatio = new ArcDial(panel);
    ArcDialOutAspectRatio->setObjectName(QStringLiteral("ArcDialOutAspectRatio"));
    ArcDialOutAspectRatio->setGeometry(48, 66, 40, 40);
    // The dial starts at the same ratio that FormCreate stores in the state, 0.6.
    ArcDialOutAspectRatio->setValue(StartValues::OutputAspectRatio);
    // Both dial signals run their handlers through runCommand, like the menu commands.
    connect(ArcDialOutAspectRatio, &ArcDial::valueChanged, this,
            [this] { runCommand([this] { ArcDialOutAspectRatioChange(); }); });
    connect(ArcDialOutAspectRatio, &ArcDial::doubleClicked, this,
            [this] { runCommand([this] { ArcDialOutAspectRatioDblClick(); }); });
}

void TForm1::FormCreate(const QStringList &arguments)
{
    QList<QByteArray> bytes;
    bytes.reserve(arguments.size());
    for (const QString &argument : arguments)
        bytes << QFile::encodeName(argument);
    FormCreate(bytes);
}

void TForm1::FormCreate(const QList<QByteArray> &arguments)
{
    // Every number read or written uses "." and no grouping, whatever the locale.
    std::setlocale(LC_NUMERIC, "C");
    // Qt's default locale is also set to C without group separators, so Qt's number formatting
    // matches the C functions.
    QLocale c = QLocale::c();
    c.setNumberOptions(QLocale::OmitGroupSeparator);
    QLocale::setDefault(c);

    m_state.VectorNames.clear();
    m_state.XAxisNames.clear();
    m_state.BlackAtStart = false;
    m_state.CombineVectors = false;
    // The aspect-ratio panel stays hidden until a command shows it.
    PanelOutAspectRatio->hide();
    m_state.OutputAspectRatio = StartValues::OutputAspectRatio;
    LabelOutputAspectValue->setText(QString::fromStdU16String(FormatGeneral(m_state.OutputAspectRatio, 1, 2)));
    m_state.BackgroundColour = WhiteScheme.background;
    m_state.ForegroundColour = WhiteScheme.foreground;
    // SeriesColours must have at least as many entries as the white scheme's series colours, as
    // std::copy writes into it from its start.
    std::copy(WhiteScheme.series.begin(), WhiteScheme.series.end(), m_state.SeriesColours.begin());

    // With no arguments nothing is loaded and the window starts empty.
    if (arguments.isEmpty())
        return;
    // The last argument is never tested as an option: {"-b", "run.csv"} sets BlackAtStart and
    // loads run.csv, while {"-b"} alone is taken as a file name.
    for (qsizetype i = 0; i + 1 < arguments.size(); ++i) {
        if (arguments[i] == "-b")
            m_state.BlackAtStart = true;
        else if (arguments[i] == "-c")
            m_state.CombineVectors = true;
    }
    // Capturing `arguments` by reference holds because runCommand calls the command before
    // returning; a load error is shown in the error box.
    runCommand([this, &arguments] { commandLineLoad(arguments.constLast()); });
}

QStringList TForm1::aboutLines()
{
    return {QStringLiteral("Zerlo version " ZERLO_VERSION), QStringLiteral("Build date 26 January 2022"),
            QStringLiteral("Copyright (c) 2022 the Zerlo authors. All rights reserved.")};
}

QStringList TForm1::helpLines()
{
    return {
        QStringLiteral("Load a Orvex .csv simulation output file with File|Load."),
        QString(),
        QStringLiteral("By default, Zerlo displays every vector on a separate graph if there"),
        QStringLiteral("are 10 or fewer vectors. For more vectors, the default is to display"),
        QStringLiteral("all vectors on one graph."),
        QStringLiteral("Individual graphs can be closed with the close button in the top left"),
        QStringLiteral("corner of the graph. All visible graphs can be combined into a single"),
        QStringLiteral("graph with Graph|Combine graphs. Selecting Graph|Separate draws every,"),
        QStringLiteral("vector on its own graph (and reopends graphs that were closed before)."),
        QString(),
        QStringLiteral("To zoom in, hold left mouse button over a graph and drag to the right."
                       "Hold left button and drag to the left to zoom out. Shift a graph with"
                       "the right mouse button."),
        QStringLiteral("Zerlo can be executed from the terminal or command prompt, with the"),
        QStringLiteral("simulation output .csv file name passed as the last (or only) parameter."),
        QStringLiteral("Other parameters are \"-c\" to combine all vectors into one graph at startup"),
        QStringLiteral("and \"-b\" to force a black background at startup."),
        QString(),
        QStringLiteral("Example: zerlo [-c] [-b] simoutput.csv"),
    };
}

void TForm1::MenuItemHelpAboutClick()
{
    // Goes through the message hook, so a test can take the text without a modal box.
    m_messageShower(this, aboutLines().join(QLatin1Char('\n')));
}

void TForm1::MenuItemHelpHelpClick()
{
    m_messageShower(this, helpLines().join(QLatin1Char('\n')));
}

void TForm1::runCommand(const std::function<void()> &command)
{
    try {
        // The command runs at once, on the caller's thread.
        command();
    } catch (const ConversionError &e) {
        showError(QString::fromUtf8(e.message()));
    } catch (const std::exception &e) {
        showError(QString::fromUtf8(e.what()));
    } catch (...) {
        showError(QStringLiteral("Unexpected error"));
    }
}

void TForm1::showError(const QString &message)
{
    // The message box adds the full stop, as the general error handler does.
    // A NUL of a file's text is shown as its symbol, so the message stays whole.
    QString text = message;
    // U+2400 is the visible symbol for NUL.
    text.replace(QChar(0), QChar(0x2400));
    // For example "bad value" is shown as "bad value.", while a message that already ends with a
    // full stop is left as it is.
    if (!text.endsWith(QLatin1Char('.')))
        text += QLatin1Char('.');
    m_errorShower(this, text);
}

void TForm1::writeOutputLine(const QString &line)
{
    // Text is written as UTF-8.
    m_outputLineWriter(line.toUtf8());
}

void TForm1::writeOutputLine(const QByteArray &line)
{
    // Bytes pass unchanged, so a file name from the command line is written back exactly as given.
    m_outputLineWriter(line);
}
