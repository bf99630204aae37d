#pragma once

#include <QList>
#include <QString>
#include <QWidget>

#include "services/erp/documents/document_panel_fields.h"

class DocumentFieldBuilder;

// A panel of plain fields of the document (the "DADOS", "TRANSPORTE" and "VOLUMES" tabs):
// fields in wrapping rows, subtitles starting a new group, notes across the whole width.
class DocumentFieldsPanel : public QWidget {
    Q_OBJECT

public:
    DocumentFieldsPanel(DocumentFieldBuilder& builder, const QString& name, const QList<DocumentPanelField>& fields,
                        const DocumentPanelLists& lists, QWidget* parent = nullptr);
};
