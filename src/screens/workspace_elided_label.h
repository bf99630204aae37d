#pragma once

#include <QLabel>

// A one-line label of plain text that cuts its text with an ellipsis when it is too
// narrow, instead of growing; text() stays the whole text.
class WorkspaceElidedLabel : public QLabel {
    Q_OBJECT

public:
    explicit WorkspaceElidedLabel(const QString& text = {}, QWidget* parent = nullptr);

    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
};
