#pragma once

#include "platformsetup.h"
#include "testsupportcore.h"

#include <QApplication>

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
