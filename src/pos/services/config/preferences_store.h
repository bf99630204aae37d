#pragma once

#include <QString>
#include <optional>
#include <stdexcept>

// The store could not be read or written. The message is written for the user.
class PreferencesStoreError : public std::runtime_error {
public:
    explicit PreferencesStoreError(const QString& message);

    QString message() const { return QString::fromUtf8(what()); }
};

// The device's key-value preferences: the configuration record and a few integer entries
// beside it. An INI file in the user's configuration folder (Norvane/Norvane.ini under
// XDG_CONFIG_HOME on Linux), read and written through QSettings. Every call reads or
// writes the file at once. A file that cannot be read, or a change that cannot be
// written, throws PreferencesStoreError; a write that fails leaves the value as it was,
// also for later readers in this process. Lines of a damaged file that cannot be read
// are absent values.
class PreferencesStore {
public:
    // The text under the key, or none.
    static std::optional<QString> text(const QString& key);
    static void setText(const QString& key, const QString& value);

    // The integer under the key, or none. A value that is not an integer is an error.
    static std::optional<qint64> integer(const QString& key);
    static void setInteger(const QString& key, qint64 value);

    static void remove(const QString& key);

    // Uses the INI file at `path` instead of the user's file; an empty path goes back to
    // the user's file. For tests: a private file, or one that cannot be read (a
    // directory) or written (a path under /proc or under a regular file).
    static void setFilePath(const QString& path);
    // The file in use.
    static QString filePath();

private:
    PreferencesStore() = delete;
};
