/*
 * Keeps the colour in one place, the line edit: typing and a palette pick both end in its
 * textChanged signal, which repaints the button's swatch and passes the text on. The palette is a
 * modeless-looking step inside a coroutine, so the field can be destroyed while the dialog is open
 * and is checked again after the wait.
 */
#include "screens/workspace/catalog/catalog_color_field.h"

#include <QDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>
#include <QPixmap>
#include <QPointer>
#include <QToolButton>

#include "services/erp/catalog/catalog_article_editors.h"
#include "services/erp/catalog/catalog_article_record.h"
#include "widgets/nv_value_list.h"
#include "widgets/widget_await.h"

namespace {

// The 1 px pen is centred on the outline, so the rectangle is moved in by half a pixel. For a 28 x
// 22 swatch it runs from 0.5 to 27.5 across, and the stroke fills exactly the pixels from 0 to 28
// without being cut at the edges.
QIcon swatch(const QColor& colour, const QSize& size, int radius) {
    QPixmap pixmap(size);
    // A new pixmap holds undefined pixels; without this fill they would show outside the rounded
    // corners.
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QColor(33, 33, 33), 1));
    painter.setBrush(colour);
    painter.drawRoundedRect(QRectF(0.5, 0.5, size.width() - 1, size.height() - 1), radius, radius);
    return QIcon(pixmap);
}

// The palette: 20 tiles in 5 columns; a tile closes the dialog with its colour.
class CatalogPaletteDialog : public QDialog {
public:
    explicit CatalogPaletteDialog(QWidget* parent) : QDialog(parent) {
        setObjectName(QStringLiteral("paletteDialog"));
        setWindowTitle(QStringLiteral("Paleta de cores"));
        setFixedWidth(340);
        auto* grid = new QGridLayout(this);
        grid->setSpacing(10);
        const QList<QColor>& colours = CatalogArticleRecord::palette();
        for (int i = 0; i < colours.size(); ++i) {
            auto* tile = new QToolButton(this);
            tile->setObjectName(QStringLiteral("tile%1").arg(i + 1));
            tile->setAutoRaise(true);
            tile->setIconSize(QSize(44, 36));
            tile->setIcon(swatch(colours.at(i), QSize(44, 36), 6));
            connect(tile, &QToolButton::clicked, this, [this, colour = colours.at(i)] {
                m_chosen = colour;
                accept();
            });
            // Tiles fill row by row: index 7 goes to row 1, column 2.
            grid->addWidget(tile, i / 5, i % 5);
        }
    }

    QColor chosen() const { return m_chosen; }

private:
    // Stays an invalid colour until a tile is clicked, which pickColor() tests before it uses it.
    QColor m_chosen;
};

}  // namespace

CatalogColorField::CatalogColorField(const QString& text, QWidget* parent) : QWidget(parent) {
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    m_button = new QToolButton(this);
    m_button->setObjectName(QStringLiteral("colorButton"));
    m_button->setFixedSize(58, 48);
    m_button->setIconSize(QSize(28, 22));
    m_button->setToolTip(QStringLiteral("Paleta de cores"));
    connect(m_button, &QToolButton::clicked, this, [this] { pickColor(); });
    layout->addWidget(m_button);
    m_edit = new QLineEdit(text, this);
    m_edit->setObjectName(CatalogArticleEditors::colourField());
    m_edit->setPlaceholderText(QStringLiteral("Cor"));
    m_edit->setAccessibleName(QStringLiteral("Cor"));
    connect(m_edit, &QLineEdit::textChanged, this, [this](const QString& value) {
        paintSwatch();
        emit textChanged(value);
    });
    layout->addWidget(m_edit, 1);
    // The starting text was set before textChanged was connected, so the first swatch needs its
    // own call.
    paintSwatch();
}

QString CatalogColorField::text() const { return m_edit->text(); }

// Locks the palette button only; the text can still be typed.
void CatalogColorField::setBusy(bool busy) { m_button->setEnabled(!busy); }

void CatalogColorField::paintSwatch() {
    m_button->setIcon(swatch(CatalogArticleRecord::swatchColor(m_edit->text()), QSize(28, 22), 3));
}

QCoro::Task<void> CatalogColorField::pickColor() {
    QPointer<CatalogColorField> self(this);
    QPointer<CatalogPaletteDialog> dialog = new CatalogPaletteDialog(this);
    QCoro::Task<std::optional<int>> finished = WidgetAwait::finished(dialog);
    const std::optional<int> answer = co_await finished;
    // The dialog is a child of the field and goes with it, so neither pointer may be used before
    // this test.
    if (!self || !dialog)
        co_return;
    // Setting the text is enough: textChanged then repaints the swatch and tells the listeners.
    if (answer == QDialog::Accepted && dialog->chosen().isValid())
        m_edit->setText(CatalogArticleRecord::rgbText(dialog->chosen()));
    dialog->deleteLater();
}
