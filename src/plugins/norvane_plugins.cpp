/*
 * Finds plugin modules by name, loads them on first use and hands out their root objects.
 * instance() first looks in the table of loaded modules; otherwise loadModule() goes through the
 * directories of searchPath(), and the loader of a success enters the table. One mutex covers both
 * steps, so two threads asking for the same module cannot load it twice.
 */
#include "plugins/norvane_plugins.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QMutex>
#include <QPluginLoader>

namespace {

struct Loaded {
    QPluginLoader* loader = nullptr;
    QString error;
};

QMutex& mutex() {
    static QMutex shared;
    return shared;
}

// The modules loaded so far, never unloaded (nor the table destroyed): widgets and threads of
// a module live until the process ends. A failure is not kept: the next use looks again.
QHash<QString, QPluginLoader*>& loaded() {
    static auto* modules = new QHash<QString, QPluginLoader*>;
    return *modules;
}

Loaded loadModule(const QString& name) {
    QStringList tried;
    for (const QString& directory : NorvanePlugins::searchPath()) {
        const QString path = QDir(directory).filePath(QStringLiteral("lib%1.so").arg(name));
        if (!QFileInfo::exists(path)) {
            tried.append(QDir::toNativeSeparators(directory));
            continue;
        }
        auto* loader = new QPluginLoader(path);
        // The first file found decides: if it does not load, the later directories are not tried.
        // The error text is taken before the loader is deleted.
        if (!loader->instance()) {
            Loaded failed{nullptr,
                          QStringLiteral("o módulo %1 não carregou (%2)").arg(name, loader->errorString())};
            delete loader;
            return failed;
        }
        return Loaded{loader, QString()};
    }
    return Loaded{
        nullptr,
        QStringLiteral("o módulo %1 não foi encontrado em %2").arg(name, tried.join(QStringLiteral(", ")))};
}

}  // namespace

QStringList NorvanePlugins::searchPath() {
    // A configured directory replaces the others rather than preceding them. Without it, a program
    // in /opt/app/bin looks in /opt/app/plugins, then in the build's directory.
    const QString configured = qEnvironmentVariable("NORVANE_PLUGIN_DIR").trimmed();
    if (!configured.isEmpty())
        return {configured};
    QStringList directories;
    if (QCoreApplication::instance())
        directories.append(
            QDir::cleanPath(QCoreApplication::applicationDirPath() + QStringLiteral("/../plugins")));
    const QString built = QStringLiteral(NORVANE_BUILD_PLUGIN_DIR);
    if (!directories.contains(built))
        directories.append(built);
    return directories;
}

QObject* NorvanePlugins::instance(const QString& name, QString* error) {
    // Held while the module loads. QMutex is not recursive, so a module's root object must not
    // call instance() from its constructor.
    QMutexLocker lock(&mutex());
    if (QPluginLoader* kept = loaded().value(name)) {
        if (error)
            error->clear();
        return kept->instance();
    }
    const Loaded module = loadModule(name);
    if (module.loader)
        loaded().insert(name, module.loader);
    if (error)
        *error = module.error;
    return module.loader ? module.loader->instance() : nullptr;
}
