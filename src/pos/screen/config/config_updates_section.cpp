/*
 * Holds the update choice in m_showUpdates, which the check box writes on a click and
 * setShowUpdates writes from outside. The constructor gives the box no text, so setTexts has to be
 * called before it reads anything.
 */
#include "pos/screen/config/config_updates_section.h"

#include <QCheckBox>
#include <QLabel>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include "pos/screen/config/config_form.h"

ConfigUpdatesSection::ConfigUpdatesSection(QWidget* parent) : QWidget(parent) {
    auto* box = new QVBoxLayout(this);
    box->setContentsMargins(0, 0, 0, 0);
    m_showUpdatesBox = new QCheckBox(this);
    m_showUpdatesBox->setObjectName(QStringLiteral("showUpdates"));
    m_showUpdatesBox->setChecked(m_showUpdates);
    connect(m_showUpdatesBox, &QCheckBox::clicked, this, [this](bool checked) { m_showUpdates = checked; });
    box->addWidget(m_showUpdatesBox);
    m_updatesHelp = ConfigForm::help(this, QStringLiteral("updatesHelp"));
    box->addWidget(m_updatesHelp);
}

void ConfigUpdatesSection::setShowUpdates(bool show) {
    m_showUpdates = show;
    // Keeps toggled from going out when the value is set by code; the field is already written, so
    // nothing is missed.
    const QSignalBlocker blocker(m_showUpdatesBox);
    m_showUpdatesBox->setChecked(show);
}

void ConfigUpdatesSection::setTexts(const PosText& texts) {
    m_showUpdatesBox->setText(texts.config(QStringLiteral("showUpdates")));
    m_updatesHelp->setText(texts.config(QStringLiteral("updatesOff")));
}
