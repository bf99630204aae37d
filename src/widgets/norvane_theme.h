#pragma once

#include <QColor>
#include <QPalette>
#include <QString>

class QApplication;
class QLabel;
class QProgressBar;
class QWidget;

// The look of the whole program: the Fusion style with a light palette derived from the
// product colour, outlined input fields and filled primary push buttons.
//
// A push button takes another look through its dynamic property "variant":
// "outlined" (a primary outline, no fill) or "text" (no outline, no fill).
class NorvaneTheme {
public:
    // The product colour every other colour is derived from.
    static QColor seed();

    static QColor primary();
    static QColor onPrimary();
    static QColor primaryContainer();
    static QColor surface();
    static QColor onSurface();
    static QColor surfaceVariant();
    static QColor outline();
    static QColor error();
    static QColor topBar();

    static QPalette palette();
    static QString styleSheet();

    // A label of plain text in a heavier, larger type: titles and headings.
    static QLabel* heading(const QString& text, qreal scale, QWidget* parent);

    // A label of plain text in the error colour, wrapping, hidden until it has something
    // to say: the error lines under fields and above forms.
    static QLabel* errorLine(QWidget* parent, const QString& objectName);

    // A thin bar that runs while something loads, in the primary colour on `track`.
    static QProgressBar* thinProgressBar(int height, const QColor& track, QWidget* parent);

    // Sets the style, the palette and the style sheet of the application.
    static void apply(QApplication& application);

private:
    NorvaneTheme() = delete;
};
