#pragma once
// The program's own pictures, painted at run time: the step panel's
// background, the corner picture of the pages, the strip behind the file
// buttons and the program icon. Nothing is loaded from files.

#include <QIcon>
#include <QPixmap>
#include <QSize>

class QPainter;
class QRect;

// A dark blue band with soft diagonal lines; paints any size.
void paintStepPanelBackground(QPainter& painter, const QRect& area);
// 180 × 200, transparent: a stylised pair of database drums joined by an arrow.
QPixmap cornerPicture();
// The background of the file-button column of the welcome page (145 wide).
void paintButtonStripBackground(QPainter& painter, const QRect& area);
// Two drums and an arrow on a round badge, at the given size.
QPixmap programIconPixmap(int size);
QIcon programIcon();
