#include "pos/services/config/preferences_store.h"

#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QStringList>
#include <QVariant>
#include <memory>

namespace {

QString& overridePath() {
    static QString path;
    return path;
}

std::unique_ptr<QSettings> open() {
    const QString& path = overridePath();
    if (path.isEmpty()) {
        return std::make_unique<QSettings>(QSettings::IniFormat, QSettings::UserScope,
                                           QStringLiteral("Norvane"), QStringLiteral("Norvane"));
    }
    return std::make_unique<QSettings>(path, QSettings::IniFormat);
}

[[noreturn]] void failRead() {
    throw PreferencesStoreError(QStringLiteral("Não foi possível ler as preferências deste dispositivo."));
}

[[noreturn]] void failWrite() {
    throw PreferencesStoreError(QStringLiteral("Não foi possível gravar as preferências deste dispositivo."));
}

// Whether the file can be read: it is absent (an empty store) or opens for reading.
bool isReadable(const QString& path) {
    const QFileInfo info(path);
    if (!info.exists()) {
        return true;
    }
    QFile file(path);
    return !info.isDir() && file.open(QIODevice::ReadOnly);
}

// QSettings reports an access error on opening also when it failed to write a change
// kept from an earlier failed write; that is no reason to refuse reading a readable
// file. A malformed file is read as far as it can be: the lines it cannot read are
// absent values, like any damaged preference.
std::unique_ptr<QSettings> openForReading() {
    std::unique_ptr<QSettings> settings = open();
    if (settings->status() == QSettings::AccessError && !isReadable(settings->fileName())) {
        failRead();
    }
    return settings;
}

// Applies one change and writes the file. QSettings keeps a change that it could not
// write in memory (and shows it to every later reader in this process), so a failed
// write puts the previous value back before reporting the failure.
template <typename Change>
void write(const QString& key, Change change) {
    std::unique_ptr<QSettings> settings = openForReading();
    if (!settings->isWritable()) {
        failWrite();
    }
    const QVariant previous = settings->value(key);
    change(*settings);
    settings->sync();
    // (A format error of the file as it was read stays in the status; it is no failure
    // of this write.)
    if (settings->status() == QSettings::AccessError) {
        if (previous.isValid()) {
            settings->setValue(key, previous);
        } else {
            settings->remove(key);
        }
        failWrite();
    }
}

}  // namespace

PreferencesStoreError::PreferencesStoreError(const QString& message)
    : std::runtime_error(message.toStdString()) {}

std::optional<QString> PreferencesStore::text(const QString& key) {
    const QVariant value = openForReading()->value(key);
    if (!value.isValid()) {
        return std::nullopt;
    }
    // A hand-edited value with unquoted commas reads as a list of texts.
    if (value.metaType().id() == QMetaType::QStringList) {
        return value.toStringList().join(u',');
    }
    return value.toString();
}

void PreferencesStore::setText(const QString& key, const QString& value) {
    write(key, [&](QSettings& settings) { settings.setValue(key, value); });
}

std::optional<qint64> PreferencesStore::integer(const QString& key) {
    const QVariant value = openForReading()->value(key);
    if (!value.isValid()) {
        return std::nullopt;
    }
    bool ok = false;
    const qint64 number = value.toLongLong(&ok);
    if (!ok) {
        throw PreferencesStoreError(
            QStringLiteral("A preferência \"%1\" deste dispositivo não contém um número inteiro.").arg(key));
    }
    return number;
}

void PreferencesStore::setInteger(const QString& key, qint64 value) {
    write(key, [&](QSettings& settings) { settings.setValue(key, value); });
}

void PreferencesStore::remove(const QString& key) {
    write(key, [&](QSettings& settings) { settings.remove(key); });
}

void PreferencesStore::setFilePath(const QString& path) { overridePath() = path; }

QString PreferencesStore::filePath() { return open()->fileName(); }
