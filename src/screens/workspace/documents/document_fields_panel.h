#pragma once

#include <QList>
#include <QString>
#include <QWidget>

#include "models/lookup_value.h"

class DocumentFieldBuilder;

// A panel of plain fields of the document (the "DADOS", "TRANSPORTE" and "VOLUMES" tabs):
// fields in wrapping rows, subtitles starting a new group.
class DocumentFieldsPanel : public QWidget {
    Q_OBJECT

public:
    struct Item {
        enum class Kind { Text, Number, List, Notes, Subtitle };
        Kind kind = Kind::Text;
        QString key;    // the subtitle's text for a subtitle
        QString label;
        int width = 0;  // 0: the full width (notes)
        const QList<LookupValue>* values = nullptr;
    };

    DocumentFieldsPanel(DocumentFieldBuilder& builder, const QString& name, const QList<Item>& items,
                        QWidget* parent = nullptr);

    // "DADOS": the trade data, the warehouses and the notes.
    static QList<Item> dataItems(const QList<LookupValue>* codent, const QList<LookupValue>* nattra,
                                 const QList<LookupValue>* transportModes, const QList<LookupValue>* aeat,
                                 const QList<LookupValue>* warehouses);
    // "TRANSPORTE".
    static QList<Item> transportItems();
    // "VOLUMES".
    static QList<Item> volumeItems();
};
