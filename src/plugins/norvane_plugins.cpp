#include "plugins/norvane_plugins.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QMutex>
#include <QPluginLoader>

namespace {

struct Loaded {
    QObject* instance = nullptr;
    QString error;
};

QMutex& mutex() {
    static QMutex shared;
    return shared;
}

// The modules loaded so far. A failure is not kept: the next use looks again.
QHash<QString, QObject*>& loaded() {
    static QHash<QString, QObject*> modules;
    return modules;
}

Loaded loadModule(const QString& name) {
    QStringList tried;
    for (const QString& directory : NorvanePlugins::searchPath()) {
        const QString path = QDir(directory).filePath(QStringLiteral("lib%1.so").arg(name));
        if (!QFileInfo::exists(path)) {
            tried.append(QDir::toNativeSeparators(directory));
            continue;
        }
        // Never unloaded: widgets and threads of the module live until the process ends.
        auto* loader = new QPluginLoader(path);
        QObject* instance = loader->instance();
        if (!instance) {
            Loaded failed{nullptr,
                          QStringLiteral("o módulo %1 não carregou (%2)").arg(name, loader->errorString())};
            delete loader;
            return failed;
        }
        return Loaded{instance, QString()};
    }
    return Loaded{
        nullptr,
        QStringLiteral("o módulo %1 não foi encontrado em %2").arg(name, tried.join(QStringLiteral(", ")))};
}

}  // namespace

QStringList NorvanePlugins::searchPath() {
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
    QMutexLocker lock(&mutex());
    if (QObject* kept = loaded().value(name)) {
        if (error)
            error->clear();
        return kept;
    }
    const Loaded module = loadModule(name);
    if (module.instance)
        loaded().insert(name, module.instance);
    if (error)
        *error = module.error;
    return module.instance;
}
