#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

// The program's own plugins: the parts that pull in large libraries (the web engine, the
// speech engine) are shared modules loaded the first time they are needed, so that the
// first window comes up without them.
//
// A plugin is looked for in the directory of the NORVANE_PLUGIN_DIR environment variable
// when it is set, else in "plugins" beside the directory of the executable (the build
// tree's bin/, tests/ and bench/ have it as a sibling) and then in the build tree the
// program was made in.
class NorvanePlugins {
public:
    // The instance of the plugin module `name` ("norvane_web_view"), loaded on the first
    // call that finds it and kept for the rest of the run; nullptr when it cannot be
    // loaded, with the reason in *error (a later call looks again).
    static QObject* instance(const QString& name, QString* error = nullptr);

    // The plugin's instance as the interface T (declared with Q_DECLARE_INTERFACE), or
    // nullptr with the reason in *error.
    template <typename T>
    static T* load(const QString& name, QString* error = nullptr) {
        QObject* object = instance(name, error);
        T* plugin = qobject_cast<T*>(object);
        if (object && !plugin && error)
            *error = QStringLiteral("o módulo %1 não oferece a interface esperada").arg(name);
        return plugin;
    }

    // The directories searched, in order.
    static QStringList searchPath();

private:
    NorvanePlugins() = delete;
};
