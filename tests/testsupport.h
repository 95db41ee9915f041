#pragma once

#include "platformsetup.h"

#include <QApplication>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

namespace TestSupport {

// Points the settings store at empty folders of this test run. Must run
// before the first QSettings or QStandardPaths use: Qt caches the paths.
inline void isolateSettings(const QTemporaryDir &dir)
{
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(dir.filePath(QStringLiteral("config"))));
    qputenv("XDG_CONFIG_DIRS", QFile::encodeName(dir.filePath(QStringLiteral("xdg"))));
}

// The program's own store, as the application reads and writes it.
inline QSettings &store()
{
    static QSettings settings(QStringLiteral("Tessarin"), QStringLiteral("Tessarin"));
    return settings;
}

inline void clearStore()
{
    store().clear();
    store().sync();
}

} // namespace TestSupport

// A test main that gives the run its own empty settings store and an
// offscreen display unless the test's environment chose screens already.
#define TESSARIN_TEST_MAIN(TestObject)                                                             \
    int main(int argc, char **argv)                                                                \
    {                                                                                              \
        QTemporaryDir settingsDir;                                                                 \
        TestSupport::isolateSettings(settingsDir);                                                 \
        PlatformSetup::selectMediaBackend();                                                       \
        if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))                                         \
            qputenv("QT_QPA_PLATFORM", QByteArrayLiteral("offscreen"));                            \
        QApplication app(argc, argv);                                                              \
        QTEST_SET_MAIN_SOURCE_PATH                                                                 \
        TestObject tc;                                                                             \
        return QTest::qExec(&tc, argc, argv);                                                      \
    }
