#pragma once

#include <QWidget>
#include <memory>

#include "pos/models/pos_document_language.h"
#include "pos/models/pos_invoice.h"
#include "pos/services/output/pos_document_sheet.h"

class PosDocumentSheetPainter;

// A document drawn as a white sheet of till paper, 338 units wide: the 58 mm look
// (`narrow`) or the slightly larger 80 mm look, with the labels in the second language
// when one is chosen. The sheet's blocks are those of the roll PDF.
class PosDocumentPaper : public QWidget {
    Q_OBJECT

public:
    static constexpr int kWidth = 338;

    PosDocumentPaper(PosInvoice invoice, bool narrow, PosDocumentLanguage secondLanguage,
                     PosDocumentSheet::Settings settings, QWidget* parent = nullptr);
    ~PosDocumentPaper() override;

    const PosDocumentSheet& sheet() const { return m_sheet; }
    bool narrow() const { return m_narrow; }
    PosDocumentLanguage secondLanguage() const { return m_language; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    qreal sideMargin() const { return m_narrow ? 26 : 30; }

    bool m_narrow;
    PosDocumentLanguage m_language;
    PosDocumentSheet m_sheet;
    std::unique_ptr<PosDocumentSheetPainter> m_painter;
};
