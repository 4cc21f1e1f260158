#include "TForm1.h"
void TForm1::MenuItemOutputSVGClick() {}
void TForm1::MenuItemOutputSetSizeClick() {}
void TForm1::ArcDialOutAspectRatioChange() {}
void TForm1::ArcDialOutAspectRatioDblClick() {}
void TForm1::WriteChartSvg(int, const QString &, const QString &) {}
