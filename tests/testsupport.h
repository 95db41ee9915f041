#pragma once

#include "platformsetup.h"
#include "testsupportcore.h"

#include <QApplication>

#ifdef TESSARIN_SOUND_MODULE_DIR
#include "soundmodule.h"
// Tests run from their own folder; the sound module is built beside the
// program.
#define TESSARIN_TEST_FIND_SOUND_MODULE()                                                          \
    SoundModule::setSearchPath({QStringLiteral(TESSARIN_SOUND_MODULE_DIR)})
#else
#define TESSARIN_TEST_FIND_SOUND_MODULE()
#endif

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
        TESSARIN_TEST_FIND_SOUND_MODULE();                                                         \
        TestObject tc;                                                                             \
        return QTest::qExec(&tc, argc, argv);                                                      \
    }
