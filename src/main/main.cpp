#include "TForm1.h"

#include <QApplication>

int main(int argc, char **argv)
{
    // Every argument is ours: the options are compared exactly and the last one is
    // always the file, so none may be taken by the toolkit (think of "-reverse").
    // Kept as bytes: a file name need not be valid in any encoding.
    QList<QByteArray> arguments;
    for (int i = 1; i < argc; ++i)
        arguments << QByteArray(argv[i]);
    int qtArgc = 1;
    QApplication app(qtArgc, argv);
    // Ties the window to the installed launcher entry and its icon.
    QGuiApplication::setDesktopFileName(QStringLiteral("zerlo"));

    TForm1 Form1;
    Form1.FormCreate(arguments);
    Form1.show();
    return app.exec();
}
