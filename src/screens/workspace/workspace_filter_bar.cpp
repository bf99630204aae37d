/*
 * Builds the panels, buttons, notes and search slot from which the module pages assemble their
 * bars. The search field itself isn't made here: searchSlotFor() leaves an empty layout and
 * records it with its label in the bar, for the field to be put in later.
 */
#include "screens/workspace/workspace_filter_bar.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <utility>

#include "screens/workspace/workspace_paper.h"
#include "widgets/norvane_theme.h"

QWidget* WorkspaceFilterBar::paper(QWidget* content) {
    auto* paper = new WorkspacePaper;
    auto* layout = new QVBoxLayout(paper);
    // These margins lie inside the frame's own contents margins, which already keep clear of the
    // painted shadow.
    layout->setContentsMargins(WorkspacePaper::shadow + 12, WorkspacePaper::shadow + 10,
                               WorkspacePaper::shadow + 12, WorkspacePaper::shadow + 12);
    layout->addWidget(content);
    return paper;
}

QPushButton* WorkspaceFilterBar::button(const QString& label, QObject* context, std::function<void()> action,
                                        bool secondary) {
    auto* button = new QPushButton(label);
    button->setFixedHeight(40);
    if (secondary)
        button->setProperty("variant", QStringLiteral("outlined"));
    // `action` is tested before it is moved into the lambda; calling an empty std::function would
    // throw.
    if (action)
        QObject::connect(button, &QPushButton::clicked, context, [action = std::move(action)] { action(); });
    else
        button->setEnabled(false);
    return button;
}

QWidget* WorkspaceFilterBar::searchSlotFor(const QString& label, WorkspaceFilterBar* bar) {
    auto* slot = new QWidget;
    slot->setObjectName(QStringLiteral("searchSlot"));
    slot->setMinimumWidth(240);
    slot->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    auto* layout = new QHBoxLayout(slot);
    layout->setContentsMargins(0, 0, 0, 0);
    // The slot owns this layout, so the pointer in `bar` is good only as long as the slot lives.
    // `bar` must not be null.
    bar->searchSlot = layout;
    bar->searchLabel = label;
    return slot;
}

QLabel* WorkspaceFilterBar::note(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, NorvaneTheme::outline());
    label->setPalette(palette);
    return label;
}

WorkspaceFilterBar WorkspaceFilterBar::searchBlock(const QString& label) {
    WorkspaceFilterBar bar;
    // The slot writes to the local bar before it is returned; the bar holds only pointers to heap
    // widgets, so returning it by value keeps them valid.
    bar.widget = paper(searchSlotFor(label, &bar));
    return bar;
}
