#pragma once

#include "appsettings.h"
#include "controlwindow.h"
#include "liveshow.h"
#include "outputwindow.h"
#include "timerengine.h"

#include <QPushButton>
#include <QTest>

#include <memory>

// The program's long-lived objects, built in the order start-up builds them.
// Tweak the record through `configure` before the windows exist.
struct ControlFixture
{
    explicit ControlFixture(const std::function<void(AppSettings &)> &configure = {})
    {
        if (configure)
            configure(settings);
        live.setDuration(settings.defaultDuration);
        live.setOvertimeEnabled(settings.overtimeEnabled);
        output = std::make_unique<OutputWindow>(&settings);
        control = std::make_unique<ControlWindow>(&settings, &live, output.get());
    }

    ~ControlFixture()
    {
        control.reset();
        output.reset();
    }

    template <class T = QWidget> T *named(const char *objectName) const
    {
        return control->findChild<T *>(QLatin1String(objectName));
    }

    QPushButton *button(const QString &text) const
    {
        const QList<QPushButton *> buttons = control->findChildren<QPushButton *>();
        for (QPushButton *b : buttons) {
            if (b->text() == text)
                return b;
        }
        qWarning("no button %s", qPrintable(text));
        return nullptr;
    }

    // Calls a private slot or handler of the control window by name.
    template <class... Args> bool invoke(const char *member, Args... args)
    {
        return QMetaObject::invokeMethod(control.get(), member, args...);
    }

    AppSettings settings;
    LiveShow live;
    TimerEngine &engine = *live.engine();
    std::unique_ptr<OutputWindow> output;
    std::unique_ptr<ControlWindow> control;
};
