/*
 * Builds the foot of a catalogue form inside a layout the caller passes in: first a hidden error
 * line, then a centred row of buttons wired to the caller's callbacks.
 */
#include "screens/workspace/catalog/catalog_form_footer.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <utility>

QLabel* CatalogFormFooter::errorLine(const QString& name, QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setObjectName(name);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setStyleSheet(QStringLiteral("color: #c62828;"));
    return label;
}

CatalogFormFooter CatalogFormFooter::add(QVBoxLayout* layout, QWidget* parent, const QString& saveName,
                                         std::function<void()> back, std::function<void()> save) {
    CatalogFormFooter footer;
    footer.error = errorLine(QStringLiteral("formError"), parent);
    footer.error->setAlignment(Qt::AlignCenter);
    footer.error->hide();
    layout->addWidget(footer.error);
    footer.buttons = new QHBoxLayout;
    footer.buttons->setSpacing(28);
    footer.buttons->addStretch(1);
    footer.buttons->addStretch(1);
    // The row has to join the layout before the first addButton call, which asks the row for its
    // parent widget.
    layout->addLayout(footer.buttons);
    footer.back = footer.addButton(QStringLiteral("VOLTAR"), QStringLiteral("recordBack"), std::move(back));
    footer.back->setProperty("variant", QStringLiteral("outlined"));
    footer.save = footer.addButton(QStringLiteral("SALVAR"), saveName, std::move(save));
    return footer;
}

QPushButton* CatalogFormFooter::addButton(const QString& label, const QString& name, std::function<void()> action) {
    QWidget* parent = buttons->parentWidget();
    auto* button = new QPushButton(label, parent);
    button->setObjectName(name);
    button->setFixedWidth(110);
    QObject::connect(button, &QPushButton::clicked, button, std::move(action));
    // Inserting before the last item keeps the buttons between the two stretches and in call
    // order: with only the stretches the count is 2 and VOLTAR goes to index 1, then the count is
    // 3 and SALVAR goes to index 2.
    buttons->insertWidget(buttons->count() - 1, button);
    return button;
}
