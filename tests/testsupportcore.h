#pragma once

// Test support for the layers without widgets (core, remote): no Qt Widgets
// header here, so those tests build against their own libraries alone.

#include <QCoreApplication>
#include <QFile>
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

// Whether a shared object whose file name contains `name` is mapped into
// this process.
inline bool isMapped(const char *name)
{
    QFile maps(QStringLiteral("/proc/self/maps"));
    return maps.open(QIODevice::ReadOnly) && maps.readAll().contains(name);
}

} // namespace TestSupport

// A test main without a display: its own empty settings store and a
// QCoreApplication.
#define TESSARIN_CORE_TEST_MAIN(TestObject)                                                        \
    int main(int argc, char **argv)                                                                \
    {                                                                                              \
        QTemporaryDir settingsDir;                                                                 \
        TestSupport::isolateSettings(settingsDir);                                                 \
        QCoreApplication app(argc, argv);                                                          \
        QTEST_SET_MAIN_SOURCE_PATH                                                                 \
        TestObject tc;                                                                             \
        return QTest::qExec(&tc, argc, argv);                                                      \
    }

// The same for widget-free code that measures text, which needs a
// QGuiApplication: on the offscreen platform unless one was chosen. The
// test includes <QGuiApplication>.
#define TESSARIN_GUI_CORE_TEST_MAIN(TestObject)                                                    \
    int main(int argc, char **argv)                                                                \
    {                                                                                              \
        QTemporaryDir settingsDir;                                                                 \
        TestSupport::isolateSettings(settingsDir);                                                 \
        if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))                                         \
            qputenv("QT_QPA_PLATFORM", QByteArrayLiteral("offscreen"));                            \
        QGuiApplication app(argc, argv);                                                           \
        QTEST_SET_MAIN_SOURCE_PATH                                                                 \
        TestObject tc;                                                                             \
        return QTest::qExec(&tc, argc, argv);                                                      \
    }
