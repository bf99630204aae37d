#pragma once

#include <QString>
#include <functional>

class QHBoxLayout;
class QLabel;
class QPushButton;
class QVBoxLayout;
class QWidget;

// The foot the catalogue's forms share: the red line of a failed save and the centred
// buttons "VOLTAR" and "SALVAR" (a form may add its own after them).
struct CatalogFormFooter {
    QLabel* error = nullptr;
    QPushButton* back = nullptr;
    QPushButton* save = nullptr;
    QHBoxLayout* buttons = nullptr;

    // Adds the foot to `layout`; the buttons are 110 wide and 28 apart.
    static CatalogFormFooter add(QVBoxLayout* layout, QWidget* parent, const QString& saveName,
                                 std::function<void()> back, std::function<void()> save);
    // Adds a button to the row (before its closing stretch).
    QPushButton* addButton(const QString& label, const QString& name, std::function<void()> action);
    // A red line of plain text named `name`, for errors.
    static QLabel* errorLine(const QString& name, QWidget* parent);
};
