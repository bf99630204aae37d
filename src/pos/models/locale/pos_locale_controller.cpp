/*
 * Keeps the program's language choice in one shared object and signals its changes. The static
 * functions are the way in: a code is resolved to a catalogue definition, whose locale and code
 * then pass through the two private setters. Those setters store a value and emit only when it
 * differs from the one held. The locale in force is the chosen one, else that of the device.
 */
#include "pos/models/locale/pos_locale_controller.h"

#include <QLocale>
#include <utility>

#include "pos/models/locale/pos_locale.h"

PosLocaleController* PosLocaleController::instance() {
    // Created on first use and never deleted here, so the pointer stays valid until the process
    // ends.
    static PosLocaleController* controller = new PosLocaleController();
    return controller;
}

std::optional<LocaleId> PosLocaleController::current() { return instance()->m_current; }

std::optional<QString> PosLocaleController::configuredCode() { return instance()->m_configuredCode; }

void PosLocaleController::useConfiguredCode(const QString& code) {
    const PosLocaleDefinition& d = PosLocaleCatalog::resolve(code);
    instance()->setCurrent(d.locale);
    instance()->setConfiguredCode(d.code);
}

void PosLocaleController::useAccessLanguageCode(const QString& code) {
    const QString c = code.trimmed().toUpper();
    QString resolved;
    // These four are tested before the catalogue because "PT" would otherwise match the bare "pt"
    // entry instead of "pt-PT". "ES" has no case here and reaches the catalogue.
    if (c == u"PT")
        resolved = QStringLiteral("pt-PT");
    else if (c == u"BR")
        resolved = QStringLiteral("pt-BR");
    else if (c == u"GB")
        resolved = QStringLiteral("en-GB");
    else if (c == u"US")
        resolved = QStringLiteral("en-US");
    else if (const PosLocaleDefinition* d = PosLocaleCatalog::tryResolve(c))
        resolved = d->code;
    else
        resolved = QStringLiteral("en-GB");
    useConfiguredCode(resolved);
}

void PosLocaleController::followDevice() {
    instance()->setCurrent(std::nullopt);
    instance()->setConfiguredCode(std::nullopt);
}

LocaleId PosLocaleController::deviceLocale() {
    const auto& overridden = instance()->m_deviceLocale;
    return overridden ? *overridden : LocaleId::fromQLocale(QLocale::system());
}

void PosLocaleController::setDeviceLocale(std::optional<LocaleId> locale) {
    PosLocaleController* self = instance();
    // Read before the override is replaced, since deviceLocale() depends on it.
    const LocaleId before = deviceLocale();
    self->m_deviceLocale = std::move(locale);
    // The interface follows the device while no locale is set.
    if (!self->m_current && deviceLocale() != before)
        emit self->currentChanged();
}

LocaleId PosLocaleController::effectiveLocale() {
    const auto locale = current();
    return locale ? *locale : deviceLocale();
}

void PosLocaleController::setCurrent(std::optional<LocaleId> locale) {
    // Setting the same value again is silent, so listeners hear real changes only.
    if (m_current == locale)
        return;
    m_current = std::move(locale);
    emit currentChanged();
}

void PosLocaleController::setConfiguredCode(std::optional<QString> code) {
    if (m_configuredCode == code)
        return;
    m_configuredCode = std::move(code);
    emit configuredCodeChanged();
}
