#pragma once

#include <QPointer>

#include "pos/models/global_data.h"

class QToolButton;
class QWidget;

// The POS page's way to the documents: a small button whose menu opens the document
// history (and from it the second copies) and the reports over `page`.
class PosDocumentsMenu {
public:
    static QToolButton* button(QWidget* page, GlobalData data, QWidget* parent);

private:
    PosDocumentsMenu() = delete;
};
