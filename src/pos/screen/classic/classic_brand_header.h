#pragma once

#include <QPixmap>
#include <QWidget>

#include "pos/screen/classic/classic_brand.h"

// The brand's mark and word mark in the top-left corner of the classic screens, on a
// grey-blue gradient. The dalvix brand draws nothing: the till's background shows through.
class ClassicBrandHeader : public QWidget {
    Q_OBJECT

public:
    explicit ClassicBrandHeader(ClassicBrand brand, QWidget* parent = nullptr);

    ClassicBrand brand() const { return m_brand; }
    // The word mark beside the mark ("Trelmo", "Corvenly"); empty for dalvix.
    QString wordMark() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    ClassicBrand m_brand;
    QPixmap m_logo;
};
