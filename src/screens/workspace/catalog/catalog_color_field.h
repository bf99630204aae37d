#pragma once

#include <QCoro/QCoroTask>
#include <QString>
#include <QWidget>

class QLineEdit;
class QToolButton;

// The article's "Cor": a button showing the colour's swatch, which opens the palette
// ("Paleta de cores", 20 tiles), and the free text of the colour beside it.
class CatalogColorField : public QWidget {
    Q_OBJECT

public:
    explicit CatalogColorField(const QString& text, QWidget* parent = nullptr);

    QString text() const;
    void setBusy(bool busy);
    QLineEdit* edit() const { return m_edit; }
    QToolButton* button() const { return m_button; }

    // Opens the palette; a tile makes the text "rgb(r, g, b)", any other close leaves it.
    QCoro::Task<void> pickColor();

signals:
    void textChanged(const QString& text);

private:
    void paintSwatch();

    QToolButton* m_button = nullptr;
    QLineEdit* m_edit = nullptr;
};
