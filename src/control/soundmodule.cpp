/*
 * Looks through a list of folders for the sound plugin and hands out its root object as a
 * CueSoundFactory. The outcome of a search, null included, stays in one process-wide State, so
 * later factory() calls neither search nor log again until setSearchPath() clears it.
 */
#include "soundmodule.h"

#include "cuesoundfactory.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QPluginLoader>
#include <QtDebug>

#include <optional>

namespace {

const QString kModuleFile = QStringLiteral("libtessarin_sound.so");

// The optional around the pointer tells "not looked yet" (no value) from "looked and found
// nothing" (a null pointer).
struct State
{
    // Set by setSearchPath(); the program's own folders otherwise.
    std::optional<QStringList> folders;
    // Empty until the first factory() since the search path was set.
    std::optional<CueSoundFactory *> factory;
};

State &state()
{
    static State s;
    return s;
}

CueSoundFactory *load(const QStringList &folders)
{
    // Takes only files that exist but did not load; still empty at the end, it means that no
    // folder had the module.
    QStringList failures;
    for (const QString &folder : folders) {
        const QString path = QDir(folder).filePath(kModuleFile);
        if (!QFileInfo(path).isFile())
            continue;
        // Loaders share the library, which Qt keeps loaded for the process.
        QPluginLoader loader(path);
        if (auto *factory = qobject_cast<CueSoundFactory *>(loader.instance()))
            return factory;
        failures << QStringLiteral("%1 (%2)").arg(path, loader.errorString());
    }
    if (failures.isEmpty())
        qWarning("The sound cue is silent: %s was not found in %s", qPrintable(kModuleFile),
                 qPrintable(folders.join(QStringLiteral(", "))));
    else
        qWarning("The sound cue is silent: %s", qPrintable(failures.join(QStringLiteral("; "))));
    return nullptr;
}

} // namespace

namespace SoundModule {

CueSoundFactory *factory()
{
    State &s = state();
    if (!s.factory)
        s.factory = load(searchPath());
    return *s.factory;
}

QStringList searchPath()
{
    const State &s = state();
    if (s.folders)
        return *s.folders;
    const QDir program(QCoreApplication::applicationDirPath());
    return {QDir::cleanPath(program.filePath(QStringLiteral(TESSARIN_MODULE_RELATIVE_DIR))),
            program.path()};
}

void setSearchPath(const QStringList &folders)
{
    State &s = state();
    s.folders = folders;
    // Forgets a remembered failure too, so the next factory() call searches the new folders.
    s.factory.reset();
}

} // namespace SoundModule
