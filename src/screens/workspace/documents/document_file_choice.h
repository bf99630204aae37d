#pragma once

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QString>
#include <optional>

class QWidget;

// The file chosen in "ESCOLHER" of the files tab: its name, type and content, or why it
// cannot be attached. A file too large is refused before anything of it is read.
struct DocumentFileChoice {
    QString name;
    QString type;
    QByteArray content;
    std::optional<QString> error;  // "Erro ao selecionar ficheiro: " and the reason

    // Opens the file dialog ("documentFilePicker"); none when the user chose nothing or
    // the parent went away.
    static QCoro::Task<std::optional<DocumentFileChoice>> choose(QWidget* parent);
};
